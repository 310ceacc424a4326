/*
 * Gives a tab widget keyboard shortcuts that move to the next or previous enabled, visible page,
 * wrapping round at either end, and that fire while focus is anywhere inside the tabs.
 */
#include "app/TabPages.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

#include <utility>

namespace {

// The next enabled page in the direction step (1 or -1), round the end.
void turn(QTabWidget* tabs, int step) {
    const int count = tabs->count();
    int index = tabs->currentIndex();
    // At most count tries; when no other page is enabled and visible, the loop comes back to the
    // current page.
    for (int i = 0; i < count; ++i) {
        // Adding count before the modulo keeps a backward step from page 0 non-negative: with 4
        // pages, (0 - 1 + 4) % 4 is 3.
        index = (index + step + count) % count;
        if (tabs->isTabEnabled(index) && tabs->isTabVisible(index)) {
            tabs->setCurrentIndex(index);
            return;
        }
    }
}

}  // namespace

void turnPagesByKeyboard(QTabWidget* tabs) {
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
    };
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(key, tabs);
        // WidgetWithChildrenShortcut lets the keys work while any child of the tabs holds focus,
        // not only the tab bar.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, tabs, [tabs, step = step] { turn(tabs, step); });
    }
}
