// turnPagesByKeyboard: Ctrl+Tab and Ctrl+Shift+Tab turn the pages of a
// dialog's tabs wherever the focus is on them. The tab widget does this
// only for keys its controls leave alone, and a drop-down list that cannot
// be typed in keeps Ctrl+Tab for itself.
#pragma once

class QTabWidget;

void turnPagesByKeyboard(QTabWidget* tabs);
