/*
 * Sets up the VT100 screen's fixed geometry and home cursor on page 0, then allocates and clears
 * its cells.
 */
#include "screen/VT100Screen.h"

TVT100Screen::TVT100Screen(TLogger* logger) : TCustomScreen(logger) {
    rows = kRows;
    columns = kColumns;
    pages = kPages;
    cursorRow = 0;
    cursorColumn = 0;
    page = 0;
    allocateCells();
    clearallpages();
}
