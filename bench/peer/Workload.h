// Paired workloads for the peer comparison: the same screens written once
// as a VX+ host stream (LMR mode) and once as a VT100/ANSI stream for
// libvterm. Every screen is cleared, then every row is positioned to and
// written left to right with text and colour changes every few cells; the
// last row is the VX+ user status line. A VX+ colour tag occupies its cell,
// so the VT stream writes a blank cell in the new colour there: both
// streams leave the same characters in every cell.
#pragma once

#include <string>
#include <vector>

struct PeerWorkload {
    int rows = 25;
    int columns = 80;
    int screens = 0;
    std::string vx;  // the VX+ stream (without the set-up below)
    std::string vt;  // the VT stream
    // The VX+ bytes that set the screen size first (empty at 25 x 80).
    std::string vxSetup;
    // The text each stream must leave after the last screen, row by row.
    std::vector<std::string> lastScreen;
};

// screens screens of rows x columns (25 x 80 or 45 x 132), the same for a
// seed.
PeerWorkload makePeerWorkload(int rows, int columns, int screens, unsigned seed = 1);
