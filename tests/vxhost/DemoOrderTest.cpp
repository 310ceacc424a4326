// The demo's order-entry form: the fields it opens with smartkeyin, how it
// follows the terminators of the replies, what it echoes and how it checks
// the finished order.
#include <gtest/gtest.h>

#include "DemoSession.h"

using namespace vxhost;

namespace {

// Wraps a terminator and the field's data in the LMR lead-in and the reply end, as the terminal
// answers a smartkeyin; keyinReply("0ACME    ") is terminator '0' then ACME and four blanks.
Bytes keyinReply(const std::string& terminatorAndData) {
    return Bytes(1, char(LMR_LEAD_IN)) + terminatorAndData + char(REPLY_END);
}

bool contains(const Bytes& haystack, const Bytes& needle) { return haystack.find(needle) != Bytes::npos; }

// The exact smartkeyin the demo should send for a field: its row from the demo's table, the shared
// order column, a length equal to its mask's, its attributes and its mask.
Bytes openField(int field) {
    const auto& f = DemoSession::orderFields()[size_t(field)];
    return VxWriter().smartkeyin(f.row, DemoSession::kOrderColumn, int(std::string(f.mask).size()),
                                 f.attributes, 0, f.mask);
}

// A demo on its main menu with nothing outstanding, then the form opened.
class DemoOrderTest : public ::testing::Test {
protected:
    // The NAK answers the menu macro, so the demo records it; "6" then opens the form, and
    // everything sent for it is kept in form.
    DemoOrderTest() {
        demo.start("DIVUZE");
        demo.receive(Bytes("\xF1\x14", 2));
        // The menu's read-back is given up: no replies are outstanding.
        for (int i = 0; i < 300; ++i) demo.tick("10:00:00");
        form = demo.receive("6");
    }
    DemoSession demo;
    Bytes form;
};

}  // namespace

TEST_F(DemoOrderTest, FormOpensItsFirstFieldWithF5Enabled) {
    const VxWriter vx;
    EXPECT_TRUE(contains(form, vx.setcurpage(2, true)));
    EXPECT_TRUE(contains(form, vx.fkeymask(0x40000000)));
    EXPECT_TRUE(contains(form, openField(0)));
    EXPECT_TRUE(contains(form, Bytes("\xFC\x41\x05\x15\x08\x00\x00\x05\x00"
                                     "AAAAAAAA\0",
                                     18)));
    EXPECT_EQ(demo.orderField(), 0);
    EXPECT_NE(demo.statusText().find("order entry"), std::string::npos);
}

TEST_F(DemoOrderTest, FieldsFollowTheTerminators) {
    // Terminator '0' keeps the typed value and moves to the next field; '1' goes back one, '3'
    // moves on with the old value, ';' reopens the current field and code 101 leaves the form.
    Bytes out = demo.receive(keyinReply("0ACME    "));
    EXPECT_TRUE(contains(out, openField(1)));
    EXPECT_EQ(demo.orderValue(0), "ACME    ");
    EXPECT_NE(demo.orderEcho().find("Account code = \"ACME    \" (terminator '0')"), std::string::npos);
    out = demo.receive(keyinReply("1"));  // backup
    EXPECT_TRUE(contains(out, openField(0)));
    out = demo.receive(keyinReply("3"));  // unchanged: the value stands
    EXPECT_TRUE(contains(out, openField(1)));
    EXPECT_EQ(demo.orderValue(0), "ACME    ");
    out = demo.receive(keyinReply(";"));  // timed out: the same field again
    EXPECT_TRUE(contains(out, openField(1)));
    out = demo.receive(keyinReply(std::string(1, char(101))));  // F5
    EXPECT_TRUE(contains(out, VxWriter().setcurpage(0, true)));
    EXPECT_EQ(demo.orderField(), -1);
    EXPECT_NE(demo.statusText().find("left with F5"), std::string::npos);
}

TEST_F(DemoOrderTest, FinishedOrderIsCheckedAndAccepted) {
    struct Case {
        const char* date;
        const char* result;
        int reopened;
    };
    // Price "   1250" stands for 12.50, so 3 at 12.50 gives the 37.50 of the accepted line; month
    // 13 is refused only after the password is entered, and the date field is then opened again.
    demo.receive(keyinReply("0ACME    "));
    demo.receive(keyinReply("0ABC1234"));
    demo.receive(keyinReply("03   "));
    demo.receive(keyinReply("0   1250"));
    Bytes out = demo.receive(keyinReply("013/01/2026"));
    out += demo.receive(keyinReply("0secret  "));
    // The password is echoed by its length only: "secret" gives 6 characters and never appears
    // itself.
    EXPECT_NE(demo.orderEcho().find("Password = (6 characters)"), std::string::npos) << demo.orderEcho();
    EXPECT_EQ(demo.orderEcho().find("secret"), std::string::npos);
    EXPECT_TRUE(contains(out, "Not accepted: the month must be 1 to 12"));
    EXPECT_TRUE(contains(out, openField(4)));
    // With the date put right, a bare '3' keeps the stored value and the order is checked again
    // and accepted.
    demo.receive(keyinReply("012/31/2026"));
    out = demo.receive(keyinReply("3"));
    EXPECT_TRUE(contains(out, "Accepted: ACME orders 3 x ABC1234 at 12.50 = 37.50, delivery 12/31/2026"))
        << out;
    EXPECT_EQ(demo.orderField(), -1);
    out = demo.receive("x");  // any key: the menu again
    EXPECT_TRUE(contains(out, VxWriter().setcurpage(0, true)));
}

// Each reason an order is refused is said whole on the status line, after
// the clock, the terminal type and the check.
TEST_F(DemoOrderTest, EachRefusalFitsTheStatusLine) {
    struct Case {
        const char* quantity;
        const char* price;
        const char* date;
        const char* password;
        const char* problem;
    };
    // Quantity, date and password carry their terminator '0' in the table, the price gets it where
    // it is sent; "0    0" is a quantity of 0 and "0abc     " a password of 3 characters.
    const Case cases[] = {
        {"03   ", "   1250", "012/31/2026", "0secret  ", nullptr},
        {"0    0", "   1250", "012/31/2026", "0secret  ", "the quantity must be above 0"},
        {"03   ", "      0", "012/31/2026", "0secret  ", "the price must be above 0"},
        {"03   ", "   1250", "013/31/2026", "0secret  ", "the month must be 1 to 12"},
        {"03   ", "   1250", "012/32/2026", "0secret  ", "the day must be 1 to 31"},
        {"03   ", "   1250", "012/31/2026", "0abc     ", "the password is too short"},
    };
    for (const Case& c : cases) {
        DemoSession session;
        session.start("DIVUZE");
        session.receive(Bytes("\xF1\x14", 2));
        for (int i = 0; i < 300; ++i) session.tick("10:00:00");
        session.receive("6");
        session.receive(keyinReply("0ACME    "));
        session.receive(keyinReply("0ABC1234"));
        session.receive(keyinReply(c.quantity));
        session.receive(keyinReply(std::string("0") + c.price));
        session.receive(keyinReply(c.date));
        session.receive(keyinReply(c.password));
        const std::string status = session.statusText();
        SCOPED_TRACE(status);
        // The status line must be 78 columns wide, and the refusal must be found whole with only
        // blanks after it, so a message cut to fit fails the find.
        ASSERT_EQ(status.size(), 78u);
        if (!c.problem) {
            EXPECT_NE(status.find("| order accepted"), std::string::npos);
            continue;
        }
        const std::string message = std::string("| order refused: ") + c.problem;
        const size_t at = status.find(message);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(status.find_first_not_of(' ', at + message.size()), std::string::npos);
    }
}
