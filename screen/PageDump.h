// A plain-text dump of one page of a screen, made to be read by people and
// compared in a diff: tests compare it, the replay tool prints it.
//
//   page 0 25x80
//   00|Hello, world
//   05|  \xb3 name \\ value
//   tags
//   00: 0=1E 12=FF
//   graphics
//   05: 2=B3 10-20=C4
//   half
//   07: 3-9
//
// Characters come first, one line per row that holds anything but blanks,
// as "row|text" with trailing blanks left off; bytes outside 0x20 .. 0x7E
// are written \xNN and a backslash as \\. Then, each only when some cell of
// the page has it set, the colour tags (cells whose tag is not 255), the
// graphics (cells whose graphic is not 0x20) and half intensity: one line
// per row, cells as "column=XX" in hexadecimal, and a run of neighbouring
// cells with the same value as "first-last=XX".
//
// The model's state that no page shows (cursor, current and displayed page,
// user status line cursor, open windows, protection, half intensity, cursor
// shown) is a line of its own, in "name value" pairs:
//
//   cursor 2,5 current 0 displayed 0 usl 0 windows -1 protect 0 half 0 visible 1
#pragma once

#include <string>

class TCustomScreen;
class TEScreen;

// Characters and tags of a base screen's page.
std::string dumpPage(const TCustomScreen& screen, int page);
// Characters, tags, graphics and half intensity of a screen model's page.
std::string dumpPage(const TEScreen& screen, int page);
// The model's state line, without its line end.
std::string dumpState(const TEScreen& screen);
