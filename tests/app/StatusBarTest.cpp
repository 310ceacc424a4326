// The status bar as the operator reads it: the message panel in the
// desktop's face takes the free width and keeps the end of a long message
// in view; a field's error is repeated under the field and goes with the
// next accepted key; a message about a field that has ended is cleared;
// the IPC and SQL panels say what they are.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include <string>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/KeyinEdit.h"
#include "app/StatusPanel.h"
#include "core/Globals.h"
#include "protocol/CustomProtocol.h"

namespace {

// A numeric field of six positions at row 2, column 10.
const std::string kDigitField = std::string("\xFC\x41\x03\x0B\x06\x00\x00\x00\x00", 9) + "999999" +
                                std::string(1, '\0');

TEST(StatusBarTest, ALongMessageKeepsItsEndInView) {
    const std::string tail = "next attempt in 16 s";  // 20 characters
    ASSERT_EQ(tail.size(), 20u);
    for (std::size_t length : {60u, 200u}) {
        AppSession s;
        TForm1& f = s.start({"-cvxhost:4000"});
        f.show();
        AppSession::pump();
        ASSERT_EQ(f.drawnFont().pointSize, 12);
        ASSERT_EQ(f.globals().columns, 80);
        EXPECT_EQ(f.statusBar()->font().pointSizeF(), QApplication::font().pointSizeF())
            << "the status bar is in the desktop's size";
        std::string message = "Connection closed, error 10054: the connection was reset - ";
        while (message.size() < length - tail.size()) message += "x";
        message = message.substr(0, length - tail.size()) + tail;
        f.showError(message);
        const QString shown = f.statusShownText();
        const QList<TStatusPanel*> panels = f.statusBar()->findChildren<TStatusPanel*>();
        ASSERT_EQ(panels.size(), 8);
        const TStatusPanel* panel = panels[0];
        EXPECT_GE(panels[6]->geometry().right(), f.statusBar()->width() - 16)
            << "the message panel takes the free width";
        EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(shown), panel->contentsRect().width())
            << "what is shown fits the panel";
        EXPECT_TRUE(shown.endsWith(QString::fromStdString(tail))) << length << ": " << shown.toStdString();
        if (length == 200) {
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        }
        EXPECT_EQ(f.statusText().toStdString(), message);
        EXPECT_EQ(f.statusToolTip().toStdString(), message);
    }
}

TEST(StatusBarTest, AFieldsErrorShowsUnderTheFieldUntilTheNextAcceptedKey) {
    ConnectedSession c;
    TForm1& f = *c.form;
    c.host(kDigitField);
    TKeyinEdit* box = f.keyinEdit();
    ASSERT_TRUE(box->isVisible());
    QLabel* balloon = f.fieldBalloon();
    EXPECT_FALSE(balloon->isVisible());

    pressKey(box, Qt::Key_A, "a");  // refused: the field takes digits
    ASSERT_TRUE(f.statusIsError());
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_FALSE(f.statusText().isEmpty());
    EXPECT_EQ(balloon->text(), f.statusText());
    EXPECT_GE(balloon->y(), box->geometry().bottom()) << "under the field";
    EXPECT_EQ(QApplication::focusWidget(), box) << "the field keeps the keys";

    pressKey(box, Qt::Key_1, "1");  // accepted
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_FALSE(f.statusIsError());
    EXPECT_EQ(box->QLineEdit::text().left(1), "1");

    f.showError("Connection closed, error 10054");  // the connection's, not the field's
    EXPECT_TRUE(f.statusIsError());
    EXPECT_FALSE(balloon->isVisible());
}

TEST(StatusBarTest, ARefusedKeysMessageGoesWithItsField) {
    ConnectedSession c;
    TForm1& f = *c.form;
    c.host(kDigitField);
    pressKey(f.keyinEdit(), Qt::Key_A, "a");
    ASSERT_TRUE(f.statusIsError());
    AppSession::pump();
    f.protocol()->resetKeyin();  // the field ends without a key of its own
    EXPECT_FALSE(f.keyinEdit()->isVisible());
    EXPECT_FALSE(f.fieldBalloon()->isVisible());
    EXPECT_FALSE(f.statusIsError());
    EXPECT_TRUE(f.statusText().isEmpty()) << f.statusText().toStdString();
}

TEST(StatusBarTest, InsertInAFieldShowsInsBesideTheLockLightsUntilTheFieldEnds) {
    ConnectedSession c;
    TForm1& f = *c.form;
    c.host(kDigitField);
    const QList<TStatusPanel*> panels = f.statusBar()->findChildren<TStatusPanel*>();
    ASSERT_EQ(panels.size(), 8);
    const TStatusPanel* ins = panels[7];
    EXPECT_GT(ins->geometry().left(), panels[3]->geometry().right()) << "right of NUM";
    EXPECT_LT(ins->geometry().right(), panels[4]->geometry().left()) << "left of the mode panel";
    EXPECT_EQ(ins->fullText(), "");
    pressKey(f.keyinEdit(), Qt::Key_Insert, {});
    EXPECT_EQ(ins->fullText(), "INS");
    EXPECT_EQ(f.panelText(7), "INS");
    pressKey(f.keyinEdit(), Qt::Key_1, "1");
    EXPECT_EQ(ins->fullText(), "INS");
    pressKey(f.keyinEdit(), Qt::Key_Return, "\r");
    EXPECT_FALSE(f.keyinEdit()->isVisible());
    EXPECT_EQ(ins->fullText(), "") << "the field ended";
}

TEST(StatusBarTest, TheIpcAndSqlPanelsSayWhatTheyAre) {
    AppSession s;
    TForm1& f = s.start({"-cvxhost:4000"});
    struct Case {
        int panel;
        std::string set;    // what the engine shows; empty: as at start
        std::string shown;  // what the panel says
        std::string tip;    // found in its tooltip
    };
    const Case cases[] = {
        {6, "", "SQLver 2.0", "SQL mode"},
        {5, "IPC waiting for a client on port 5555", "IPC: none", "IPC waiting for a client on port 5555"},
        {5, "IPC connected to 127.0.0.1", "IPC connected to 127.0.0.1", "IPC link"},
    };
    for (const Case& c : cases) {
        if (!c.set.empty()) f.setPanelText(c.panel, c.set);
        EXPECT_EQ(f.panelText(c.panel).toStdString(), c.shown);
        const std::string tip = f.panelToolTip(c.panel).toStdString();
        EXPECT_NE(tip.find(c.tip), std::string::npos) << tip;
        EXPECT_NE(tip.find(c.shown == "IPC: none" ? "IPC link" : c.shown), std::string::npos) << tip;
    }
}

}  // namespace
