// A first start without a host opens the Connections page by itself, and
// closing the window with a live session asks first.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/Form3.h"
#include "core/Globals.h"
#include "link/Connection.h"

namespace {

bool asksFirst(const std::vector<RecordedBox>& boxes) {
    for (const RecordedBox& b : boxes)
        if (b.yesNo) return true;
    return false;
}

}  // namespace

// What counts as a host configured: the command line, the list's count or
// the chosen entry; only none of them opens the settings by themselves.
TEST(FirstStart, OnlyAStartWithoutAnyHostOpensTheSettings) {
    struct Case {
        const char* ini;  // nullptr: no Korvid.ini at all
        QStringList arguments;
        bool opens;
    };
    const Case cases[] = {
        {nullptr, {}, true},
        {"[default]\nautoconnect=0\n", {}, true},
        {"[hosts]\ncount=0\n", {}, true},
        {nullptr, {"-corders:2323"}, false},
        {"[hosts]\ncount=1\nhostname0=orders\n", {}, false},
        {"[default]\nhostnum=1\n[hosts]\nhostname1=orders\n", {}, false},
        // Another entry than the chosen one, and no count: nothing to use.
        {"[default]\nhostnum=1\n[hosts]\nhostname0=orders\n", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no file");
        AppSession s;
        if (c.ini) s.writeIni(c.ini);
        TForm1& f = s.start(c.arguments);
        EXPECT_EQ(f.firstStart(), c.opens);
        EXPECT_EQ(s.firstSettingsShown, c.opens ? 1 : 0);
        // Never the Yes/No question, and no attempt at a default host.
        EXPECT_FALSE(asksFirst(s.boxes));
        bool looked = false;
        for (FakeAsyncSocket* socket : s.sockets.created) looked = looked || !socket->lookups.empty();
        EXPECT_EQ(looked, !c.opens);
        // Settings cancelled (the fixture's default): the window says where
        // a host is entered instead of staying empty and silent.
        EXPECT_EQ(f.statusText().contains(QStringLiteral("Edit > Config")), c.opens)
            << f.statusText().toStdString();
    }
}

// The real dialog: the Connections page with the host box focused; a host
// typed there and OK connects to it and keeps it for the next start.
TEST(FirstStart, TypingAHostAndOkConnectsAndKeepsIt) {
    AppSession s;
    bool checked = false;
    s.firstSettings = [&checked](QDialog& dialog) {
        auto& settings = static_cast<TForm3&>(dialog);
        AppSession::whenModal([&settings, &checked](QWidget* modal) {
            EXPECT_EQ(modal, &settings);
            EXPECT_EQ(settings.PageControl1->currentWidget(), settings.ConnectionSettings);
            // The dialog becomes the active window on its own time (later
            // on a loaded machine); the host box has the focus once it is.
            const bool hostBoxFocused = waitFor(
                [&settings] {
                    const QWidget* focus = QApplication::focusWidget();
                    return focus == settings.HostName || focus == settings.HostName->lineEdit();
                },
                10000);
            EXPECT_TRUE(hostBoxFocused);
            settings.HostName->setEditText(QStringLiteral("orders.example.com"));
            settings.HostPort->setEditText(QStringLiteral("2323"));
            checked = true;
            settings.OKBtn->click();
        });
        return dialog.exec();
    };
    TForm1& f = s.start();
    ASSERT_TRUE(checked);
    ASSERT_EQ(s.sockets.created.size(), 1u);
    EXPECT_EQ(s.sockets.created[0]->lookups, std::vector<std::string>{"orders.example.com"});
    EXPECT_EQ(f.host(), "orders.example.com");
    EXPECT_EQ(f.port(), "2323");
    EXPECT_EQ(f.connection().host(), "orders.example.com");
    const std::string ini = s.readIni();
    EXPECT_NE(ini.find("count=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("hostname0=orders.example.com"), std::string::npos) << ini;
    s.stop();

    // The next start connects without asking.
    AppSession again(s.base);
    TForm1& g = again.start();
    EXPECT_FALSE(g.firstStart());
    EXPECT_EQ(again.firstSettingsShown, 0);
    EXPECT_EQ(g.host(), "orders.example.com");
    ASSERT_EQ(again.sockets.created.size(), 1u);
    EXPECT_EQ(again.sockets.created[0]->lookups, std::vector<std::string>{"orders.example.com"});
}

namespace {

enum class Closer { Button, Menu };

// Closes the window the operator's way: its close button or File > Exit.
void requestClose(TForm1& f, Closer how) {
    if (how == Closer::Button) {
        f.close();
    } else {
        f.exitAction()->trigger();
    }
    AppSession::pump();
}

}  // namespace

TEST(CloseQuestion, ALiveSessionAsksAndNoKeepsTheWindowAndTheSession) {
    for (Closer how : {Closer::Button, Closer::Menu}) {
        SCOPED_TRACE(how == Closer::Button ? "close button" : "File > Exit");
        ConnectedSession c;
        c.s.closeAnswer = BoxResult::No;
        requestClose(*c.form, how);
        ASSERT_EQ(c.s.closeQuestions.size(), 1u);
        EXPECT_EQ(c.s.closeQuestions[0], "Disconnect from vxhost and close?");
        EXPECT_FALSE(c.form->exitRequested());
        EXPECT_TRUE(c.form->isVisible());
        EXPECT_TRUE(c.form->connection().isConnected());

        c.s.closeAnswer = BoxResult::Yes;
        requestClose(*c.form, how);
        EXPECT_EQ(c.s.closeQuestions.size(), 2u);
        EXPECT_TRUE(c.form->exitRequested());
        EXPECT_FALSE(c.form->connection().isConnected());
    }
}

TEST(CloseQuestion, NoSessionNoQuestion) {
    ConnectedSession c;
    c.socket->fireClosed(0);
    AppSession::pump();
    ASSERT_FALSE(c.form->connection().isConnected());
    requestClose(*c.form, Closer::Button);
    EXPECT_TRUE(c.s.closeQuestions.empty());
    EXPECT_TRUE(c.form->exitRequested());
}

// "Do not ask again" with Yes is kept in Korvid.ini; with No it is not.
TEST(CloseQuestion, DoNotAskAgainIsKeptWithYesOnly) {
    {
        ConnectedSession c;
        c.s.closeAnswer = BoxResult::No;
        c.s.closeDoNotAsk = true;
        requestClose(*c.form, Closer::Button);
        EXPECT_EQ(c.s.readIni().find("confirmclose"), std::string::npos);
        c.s.closeAnswer = BoxResult::Yes;
        requestClose(*c.form, Closer::Button);
        EXPECT_NE(c.s.readIni().find("confirmclose=0"), std::string::npos) << c.s.readIni();
        EXPECT_EQ(c.s.closeQuestions.size(), 2u);

        // The next session in the same folder closes without a question.
        ConnectedSession next;
        next.s.writeIni(c.s.readIni());
        requestClose(*next.form, Closer::Menu);
        EXPECT_TRUE(next.s.closeQuestions.empty());
        EXPECT_TRUE(next.form->exitRequested());
    }
}

// The host ends the session while the question is open: the answer still
// decides, and a second close request meanwhile does not ask twice.
TEST(CloseQuestion, TheSessionEndingWhileAskedLeavesTheAnswerInCharge) {
    for (BoxResult answer : {BoxResult::No, BoxResult::Yes}) {
        ConnectedSession c;
        c.s.closeAnswer = answer;
        c.s.duringClose = [&c] {
            c.socket->fireClosed(0);
            AppSession::pump();
            EXPECT_FALSE(c.form->closeConfirmed());  // asked already
        };
        requestClose(*c.form, Closer::Button);
        EXPECT_EQ(c.s.closeQuestions.size(), 1u);
        EXPECT_EQ(c.form->exitRequested(), answer == BoxResult::Yes);
    }
}

// The real box: Yes and No, and the check box that is kept.
TEST(CloseQuestion, TheBoxOffersYesNoAndDoNotAskAgain) {
    ConnectedSession c;
    c.s.closeQuestion = nullptr;
    c.s.stop();
    c.form = &c.s.start({"-cvxhost:4000"});
    FakeAsyncSocket* socket = c.s.sockets.created.back();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    c.form->show();
    AppSession::pump();
    bool seen = false;
    AppSession::whenModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Disconnect from vxhost and close?");
        ASSERT_NE(box->checkBox(), nullptr);
        EXPECT_EQ(box->checkBox()->text(), "&Do not ask again");
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        box->checkBox()->setChecked(true);
        seen = true;
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(c.form->closeConfirmed());
    EXPECT_TRUE(seen);
    EXPECT_NE(c.s.readIni().find("confirmclose=0"), std::string::npos) << c.s.readIni();
}
