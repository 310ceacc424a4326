// Session identity: with more than one Korvid running, the caption says
// which instance a window is, and a later instance opens offset from the
// ones before it.
#include <gtest/gtest.h>

#include "AppSession.h"
#include "core/Globals.h"

namespace {

TEST(InstanceIdentityTest, ASecondInstanceCarriesItsNumberInTheCaption) {
    AppSession a, b(a.base);
    a.writeIni("[default]\ninstancelimit=3\n");
    TForm1& first = a.start();
    TForm1& second = b.start();
    ASSERT_EQ(second.globals().instanceNumber, 2);
    EXPECT_EQ(first.windowTitle().toStdString(), "Korvid VX+");
    EXPECT_EQ(second.windowTitle().toStdString(), "Korvid VX+ (instance 2)");
    // The connection's captions carry it too.
    first.setCaption("Korvid VX+ connected to orders");
    second.setCaption("Korvid VX+ connected to orders");
    EXPECT_EQ(first.windowTitle().toStdString(), "Korvid VX+ connected to orders");
    EXPECT_EQ(second.windowTitle().toStdString(), "Korvid VX+ connected to orders (instance 2)");
    second.setCaption("Korvid VX+ ");
    EXPECT_EQ(second.windowTitle().toStdString(), "Korvid VX+ (instance 2)");
}

TEST(InstanceIdentityTest, ASecondInstanceOpensOffsetAndOnTheScreen) {
    AppSession a, b(a.base);
    a.writeIni("[default]\ninstancelimit=3\n");
    TForm1& first = a.start();
    TForm1& second = b.start();
    const QRect area(0, 0, 1280, 1024);
    const QPoint one = first.firstPosition(area), two = second.firstPosition(area);
    EXPECT_EQ(one,
              area.center() - QPoint(first.frameGeometry().width() / 2, first.frameGeometry().height() / 2));
    EXPECT_GT(two.x(), one.x());
    EXPECT_GT(two.y(), one.y());
    // On an area hardly larger than the window, it stays inside.
    const QRect tight(100, 50, second.frameGeometry().width() + 10, second.frameGeometry().height() + 10);
    const QPoint inside = second.firstPosition(tight);
    EXPECT_TRUE(tight.contains(QRect(inside, second.frameGeometry().size())))
        << inside.x() << "," << inside.y();
}

}  // namespace
