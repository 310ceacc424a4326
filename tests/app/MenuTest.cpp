// The main window's menus as the operator reaches them from the keyboard:
// every menu and item has an underlined letter of its own.
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "AppSession.h"
#include "app/ProtocolConfigForm.h"

namespace {

// The letter after the single '&' of a caption ("&&" is a plain '&'), in
// lower case; 0 when there is none.
char mnemonicOf(const QString& caption) {
    char found = 0;
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        if (caption[i + 1] != QLatin1Char('&'))
            found = static_cast<char>(caption[i + 1].toLower().toLatin1());
        ++i;
    }
    return found;
}

}  // namespace

TEST(MenuTest, EveryMenuAndItemHasAMnemonicOfItsOwn) {
    AppSession s;
    TForm1& f = s.start();
    // The underlined letters the operator's documentation gives keep them.
    const std::map<std::string, char> specified = {
        {"File", 'f'}, {"Connect", 'c'}, {"Exit", 'x'},
        {"Edit", 'e'}, {"Config", 'c'},  {"Protocol Config", 'p'},
        {"Help", 'h'}, {"About", 'a'},   {"Contents", 'o'},
    };
    int checked = 0;
    const auto checkOne = [&](const QList<QAction*>& actions, const std::string& where) {
        std::map<char, std::string> taken;
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            const std::string name = QString(a->text()).remove(QLatin1Char('&')).toStdString();
            const char letter = mnemonicOf(a->text());
            EXPECT_NE(letter, 0) << where << ": " << name;
            const auto [other, fresh] = taken.emplace(letter, name);
            EXPECT_TRUE(fresh) << where << ": " << name << " and " << other->second << " share '" << letter
                               << "'";
            if (const auto it = specified.find(name); it != specified.end()) {
                EXPECT_EQ(letter, it->second) << name;
                ++checked;
            }
        }
    };
    checkOne(f.menuBar()->actions(), "menu bar");
    for (QAction* title : f.menuBar()->actions())
        checkOne(title->menu()->actions(), title->text().toStdString());
    EXPECT_EQ(checked, static_cast<int>(specified.size()));
}

TEST(MenuTest, AltEThenPOpensTheProtocolConfiguration) {
    AppSession s;
    TForm1& f = s.start();
    f.show();
    // Shared with the action, which a dialog that never opens leaves waiting.
    const auto opened = std::make_shared<bool>(false);
    const auto waiting = std::make_shared<bool>(true);
    AppSession::whenModal([opened, waiting](QWidget* w) {
        if (!*waiting) return;
        *opened = qobject_cast<TprotocolConfigForm*>(w) != nullptr;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    pressKey(f.menuBar(), Qt::Key_E, QStringLiteral("e"), Qt::AltModifier);
    QMenu* edit = f.menuBar()->actions().at(1)->menu();
    EXPECT_TRUE(edit->isVisible());
    pressKey(edit, Qt::Key_P, QStringLiteral("p"));
    *waiting = false;
    EXPECT_TRUE(*opened);
}
