#!/usr/bin/env python3
"""Reads Korvid through AT-SPI, as a screen reader does.

Runs inside a D-Bus session of its own (run_atspi_test.sh starts it): starts
Xvfb on a free display, vxhost playing screen_reader.vx, and Korvid on that
display with the toolkit's AT-SPI bridge on; then, through the accessibility
bus only, checks the page text (line graphics as box-drawing characters),
the caret at the host's cursor, a text-changed event when the host writes,
the name and content of the open smart keyin field, and the announcement of
a key the field refuses. The operator's keys go in through korvidctl.

Exit status: 0 passed, 1 failed, 77 the AT-SPI packages are missing.
Usage: screen_reader.py KORVID VXHOST KORVIDCTL SCRIPT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi
except (ImportError, ValueError) as missing:
    print("SKIP: AT-SPI for Python is missing (%s); scripts/deps installs python3-pyatspi" % missing)
    sys.exit(77)

LIMIT = 60  # seconds for each thing awaited: a bound against a hang, not a measure
REFUSAL = "Only numbers are allowed in this field"
BOX = "\u2554\u2550\u2550\u2550\u2557"  # the host's frame corner, lines and corner


class Failed(Exception):
    pass


# Programs that must keep running while the test waits: (name, process).
watched = []


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, probe, limit=LIMIT):
    """Pumps events until probe() gives something true; returns it."""
    deadline = time.monotonic() + limit
    while True:
        pump()
        try:
            result = probe()
        except Exception:  # an object that went away meanwhile: ask again
            result = None
        if result:
            return result
        for name, process in watched:
            if process.poll() is not None:
                raise Failed("%s ended (status %s) while waiting for %s" % (name, process.returncode, what))
        if time.monotonic() > deadline:
            raise Failed("timed out waiting for " + what)
        time.sleep(0.05)


def descendants(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from descendants(child, depth + 1)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


class Events:
    """Every event of the kinds a screen reader follows, as it arrives."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(
            self.on_event,
            "object:text-changed",
            "object:text-caret-moved",
            "object:state-changed:showing",
            "object:property-change:accessible-name",
        )

    def on_event(self, event):
        try:
            role = event.source.getRole()
            name = event.source.name
        except Exception:
            role, name = None, None
        self.seen.append((event.type, role, name, event.detail1, event.any_data))


def start_display():
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write,),
        stderr=subprocess.DEVNULL,
    )
    os.close(write)
    number = b""
    deadline = time.monotonic() + LIMIT
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        xvfb.kill()
        raise Failed("Xvfb did not start")
    return xvfb, ":" + number.strip().decode()


def main():
    korvid_program, vxhost_program, korvidctl_program, script = map(os.path.abspath, sys.argv[1:5])
    home = tempfile.mkdtemp(prefix="korvid-a11y-")
    started = []
    try:
        xvfb, display = start_display()
        started.append(xvfb)
        port_file = os.path.join(home, "vxhost.port")
        host = subprocess.Popen(
            [vxhost_program, "--script", script, "--port-file", port_file],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
        )
        started.append(host)
        port = wait_for("vxhost's port", lambda: os.path.exists(port_file) and open(port_file).read().strip())
        ipc_base = 30000 + os.getpid() % 20000
        with open(os.path.join(home, "Korvid.ini"), "w", newline="") as ini:
            ini.write(
                "[default]\r\nautoconnect=1\r\ntracelevel=2\r\ninstancelimit=2\r\nipcbaseport=%d\r\n"
                "[hosts]\r\ncount=1\r\nhostname0=127.0.0.1\r\nhostport0=%s\r\n[Protocol]\r\nprotocol=0\r\n"
                % (ipc_base, port)
            )
        events = Events()  # listening before the program starts: nothing is missed
        env = dict(os.environ)
        env.update(
            {
                "DISPLAY": display,
                "KORVID_HOME": home,
                "QT_QPA_PLATFORM": "xcb",
                "QT_ACCESSIBILITY": "1",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            }
        )
        korvid = subprocess.Popen(
            [korvid_program, "-c127.0.0.1:" + port, "-l"],
            cwd=home,
            env=env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        started.append(korvid)
        watched.append(("Korvid", korvid))

        def ipc_port():
            try:
                log = open(os.path.join(home, "VX32.log"), encoding="latin-1").read()
            except OSError:
                return None
            marker = "IPC waiting on port "
            at = log.find(marker)
            rest = log[at + len(marker) :] if at >= 0 else ""
            # Only once the line is whole.
            return ("\n" in rest) and rest.splitlines()[0].strip()

        ipc = wait_for("Korvid's IPC port in its trace", ipc_port)

        def keys(text):
            subprocess.run([korvidctl_program, "--port", ipc, "keys", text], check=True, timeout=LIMIT)

        # The program, and its terminal: a text object, not a plain panel.
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == korvid.pid:
                    return app
            return None

        app = wait_for("Korvid on the accessibility bus", application)

        def terminal():
            for node in descendants(app):
                if node.getRole() == pyatspi.ROLE_TERMINAL:
                    return node
            return None

        term = wait_for("a terminal in Korvid's window", terminal)
        if term.name != "Host screen":
            raise Failed("the terminal is called %r" % term.name)
        wait_for("the host's page in the terminal's text", lambda: "Hello from the host" in text_of(term))
        lines = text_of(term).split("\n")
        print("page: %d lines of %d characters" % (len(lines), len(lines[0])))
        if lines[2][4:23] != "Hello from the host":
            raise Failed("row 3 reads %r" % lines[2])
        if lines[4][2:7] != BOX:
            raise Failed("the frame reads %r, not box-drawing characters" % lines[4][2:7])
        # The host left its cursor at row 10, column 3.
        expected_caret = 9 * (len(lines[0]) + 1) + 2
        wait_for("the caret at the host's cursor", lambda: term.queryText().caretOffset == expected_caret)
        # Reading by line, as a screen reader's review does.
        line, start, end = term.queryText().getTextAtOffset(2 * (len(lines[0]) + 1) + 7, pyatspi.TEXT_BOUNDARY_LINE_START)
        if line.rstrip("\n") != lines[2] or start != 2 * (len(lines[0]) + 1):
            raise Failed("the line at row 3 reads %r from %d" % (line, start))

        # The host writes: the change is told as text inserted.
        keys("1")

        def told(text):
            return any(
                kind.startswith("object:text-changed:insert") and role == pyatspi.ROLE_TERMINAL and text in str(data)
                for kind, role, name, detail, data in events.seen
            )

        wait_for("a text-changed event with the host's new line", lambda: told("Second line arrived"))
        inserts = [e for e in events.seen if e[0].startswith("object:text-changed:insert") and e[1] == pyatspi.ROLE_TERMINAL]
        print("text-changed events from the terminal: %d" % len(inserts))

        # The open field: an editable text named after its label.
        def field():
            for node in descendants(term):
                if node is not term and node.getRoleName() in ("text", "entry") and node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
            return None

        box = wait_for("the open field", field)
        wait_for("the field's name", lambda: box.name == "Quantity")
        if not box.getState().contains(pyatspi.STATE_EDITABLE):
            raise Failed("the field is not editable text")

        # A letter in a number field: refused, and the refusal is announced.
        keys("x")

        def announced():
            return any(
                role == pyatspi.ROLE_NOTIFICATION and name == REFUSAL and (kind.endswith("showing") and detail == 1)
                for kind, role, name, detail, data in events.seen
            )

        wait_for("the refusal announced", announced)
        keys("12")
        wait_for("the field's content", lambda: text_of(box).strip() == "12")
        keys("^CR")
        host.wait(timeout=LIMIT)
        output = host.stdout.read().decode(errors="replace")
        if host.returncode != 0:
            raise Failed("the host's script failed:\n" + output)
        print("PASS: page, caret, text-changed, field name and content, refusal")
        return 0
    except Failed as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        for process in reversed(started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
