#!/usr/bin/env python3
"""A small scripted VX+ host for looking at Korvid by eye.

Listens on 127.0.0.1 (port from the command line, 0 = any free port, which
is printed), answers the first client with a demonstration screen of colour
tags, a box with a frame, a window, line graphics and the status line, then
echoes every key it receives onto row 20 and logs the bytes to stdout.
"""
import socket
import sys

L = b"\xfc"  # LMR lead-in


def pos(row, col):
    return L + b"!" + bytes([row, col])


def colorstring(tag, end, text):
    return L + b"3" + bytes([tag, end]) + text + b"\0"


def screen():
    s = L + b"%"                                   # clearallpages
    s += L + b"$" + bytes([0, 0x1E])               # page 0 yellow on dark blue
    s += pos(1, 1) + colorstring(0x4F, 0x1E, b" Korvid demonstration host ")
    s += pos(3, 3) + b"Plain text in the colour in effect."
    s += L + b"+" + bytes([5, 5, 12, 40, 0x3E, 0x1E, 5])   # box, shadow and frame
    s += pos(7, 8) + colorstring(0x3F, 0x3E, b"Inside a framed box")
    s += pos(9, 8) + L + b"4\x01" + b"half intensity" + L + b"4\x00"
    s += L + b"," + bytes([5, 45, 14, 75, 0x70, 2])        # a window
    s += pos(7, 48) + b"A window, style 2"
    # A hand-drawn frame of graphics: single and double lines that must join.
    s += pos(16, 5) + L + b"Y" + bytes([0xC9] + [0xCD] * 10 + [0xD1] + [0xCD] * 10 + [0xBB]) + b"\x14"
    s += pos(17, 5) + L + b"Y" + bytes([0xBA]) + b"\x14" + pos(17, 16) + L + b"Y\xb3\x14" + pos(17, 27) + L + b"Y\xba\x14"
    s += pos(18, 5) + L + b"Y" + bytes([0xC8] + [0xCD] * 10 + [0xCF] + [0xCD] * 10 + [0xBC]) + b"\x14"
    s += pos(16, 35) + L + b"Y" + bytes([0xDA, 0xC4, 0xC2, 0xC4, 0xBF, 0x20, 0xB0, 0xB1, 0xB2, 0xDB]) + b"\x14"
    s += pos(17, 35) + L + b"Y" + bytes([0xC3, 0xC4, 0xC5, 0xC4, 0xB4, 0x20, 0xDC, 0xDD, 0xDE, 0xDF]) + b"\x14"
    s += pos(18, 35) + L + b"Y" + bytes([0xC0, 0xC4, 0xC1, 0xC4, 0xD9]) + b"\x14"
    s += pos(20, 3) + colorstring(0x1A, 0x1E, b"Type here: ")
    s += L + b":" + b"Status line: connected to the demonstration host" + b"\0"
    s += pos(20, 14)
    return s


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    print("listening on", srv.getsockname()[1], flush=True)
    conn, _ = srv.accept()
    conn.sendall(screen())
    while True:
        data = conn.recv(1024)
        if not data:
            break
        print("received", data.hex(), flush=True)
        # Echo typed keys; telnet negotiation (IAC ...) and replies
        # (0xF0 0x14 acknowledgements) are not keys.
        if data[0] != 0xFF and not data.endswith(b"\x14"):
            conn.sendall(data.replace(b"\r", b""))
    conn.close()


if __name__ == "__main__":
    main()
