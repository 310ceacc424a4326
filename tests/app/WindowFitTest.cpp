// A window that fits: the screen font is made as small as needed for the
// window to fit the screen's available area, the operator is told once,
// and Ctrl+Shift with plus, minus and 0 zooms for the session.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "link/Connection.h"
#include "platform/qt/QtCanvas.h"

namespace {

constexpr QSize kFrameAllowance(16, 40);  // what the window keeps for a frame before it is shown

QSize cellOf(CanvasFont font, int pointSize) {
    font.pointSize = pointSize;
    const QFontMetrics m(QtCanvas::qfontFor(font));
    return {m.horizontalAdvance(QLatin1Char('W')), m.height()};
}

void resizeTo(TForm1& f, int rows, int columns) {
    f.globals().rows = rows;
    f.globals().columns = columns;
    f.handleMessage(WindowMessages::WM_SCREENSIZE);
}

TEST(WindowFitTest, EveryGeometryFitsTheScreenWithTheLargestFontThatDoes) {
    for (const QRect area : {QRect(0, 0, 1280, 1024), QRect(0, 0, 800, 600)}) {
        AppSession s;
        s.area = area;
        s.writeIni("[default]\nfontsize=16\n");
        TForm1& f = s.start();
        const CanvasFont configured = f.screenFont();
        for (int rows : {25, 30, 45}) {
            for (int columns : {80, 100, 132}) {
                resizeTo(f, rows, columns);
                const std::string at = std::to_string(rows) + "x" + std::to_string(columns) + " on " +
                                       std::to_string(area.width()) + "x" + std::to_string(area.height());
                const int size = f.drawnFont().pointSize;
                EXPECT_LE(size, configured.pointSize) << at;
                EXPECT_EQ(f.terminalArea()->width(), columns * f.globals().cellWidth) << at;
                EXPECT_LE(f.width() + kFrameAllowance.width(), area.width()) << at;
                EXPECT_LE(f.height() + kFrameAllowance.height(), area.height()) << at;
                if (size < configured.pointSize) {
                    // One point more would not have fitted.
                    const QSize now = cellOf(configured, size), next = cellOf(configured, size + 1);
                    const int roomW = area.width() - kFrameAllowance.width() - f.terminalArea()->width();
                    const int roomH = area.height() - kFrameAllowance.height() - f.height();
                    EXPECT_TRUE(columns * next.width() - columns * now.width() > roomW ||
                                rows * next.height() - rows * now.height() > roomH)
                        << at;
                }
            }
        }
    }
}

TEST(WindowFitTest, AGeometryThatFitsKeepsTheConfiguredFont) {
    AppSession s;
    s.area = QRect(0, 0, 1280, 1024);
    TForm1& f = s.start();
    resizeTo(f, 25, 80);
    EXPECT_EQ(f.drawnFont().pointSize, f.screenFont().pointSize);
}

TEST(WindowFitTest, TheOperatorIsToldOnce) {
    AppSession s;
    s.area = QRect(0, 0, 640, 480);
    TForm1& f = s.start();
    resizeTo(f, 45, 132);
    AppSession::pump();
    ASSERT_LT(f.drawnFont().pointSize, f.screenFont().pointSize);
    EXPECT_NE(f.statusText().toStdString().find("made smaller"), std::string::npos);
    f.showStatus("Host: vxhost");
    resizeTo(f, 25, 80);
    resizeTo(f, 45, 132);
    AppSession::pump();
    EXPECT_EQ(f.statusText().toStdString(), "Host: vxhost") << "told once only";
}

TEST(WindowFitTest, StartingOnASmallScreenTellsTheOperator) {
    AppSession s;
    s.area = QRect(0, 0, 320, 240);
    TForm1& f = s.start();
    AppSession::pump();
    ASSERT_LT(f.drawnFont().pointSize, f.screenFont().pointSize);
    EXPECT_EQ(f.statusText().toStdString(),
              "The screen font was made smaller to fit the window on the screen: " +
                  std::to_string(f.drawnFont().pointSize) + " points");
    EXPECT_FALSE(f.statusIsError());
}

TEST(WindowFitTest, CtrlShiftPlusMinusAndZeroZoomForTheSession) {
    struct Case {
        int key;
        int expectedChange;  // from the configured size
    };
    AppSession s;
    TForm1& f = s.start({"-cvxhost:4000"});
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    const std::size_t mark = socket->written().size();
    const int configured = f.screenFont().pointSize;
    const Case cases[] = {
        {Qt::Key_Plus, 1},   {Qt::Key_Equal, 2}, {Qt::Key_Minus, 1}, {Qt::Key_Underscore, 0},
        {Qt::Key_Minus, -1}, {Qt::Key_0, 0},     {Qt::Key_Plus, 1},  {Qt::Key_ParenRight, 0},
    };
    for (const Case& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::ControlModifier | Qt::ShiftModifier, QString());
        QCoreApplication::sendEvent(f.terminalArea(), &press);
        EXPECT_EQ(f.drawnFont().pointSize, configured + c.expectedChange) << c.key;
        EXPECT_EQ(f.globals().cellWidth, cellOf(f.screenFont(), configured + c.expectedChange).width())
            << c.key;
    }
    EXPECT_EQ(f.screenFont().pointSize, configured) << "the configured font stays";
    EXPECT_EQ(socket->written().size(), mark) << "no host receives the zoom keys";
}

}  // namespace
