// DemoSession: the demo application that vxhost runs for one terminal, as
// VX+ bytes in and out, without sockets or timers (the server feeds it).
//
// It draws a main menu in a framed box with a shadow, recorded once as the
// macro MAINMENU and replayed on later draws (also by the next session of a
// terminal that kept its macros); keeps a user status line with the time, the
// terminal type it was told and the latest event; shows a second page of
// colour tags and line graphics; opens a help window over the menu and closes
// it; reads its own screen back and checks it; takes a trip through ITC
// mode and back; puts an order-entry form on the screen whose fields the
// terminal edits locally (smart keyin), one after the other, checking and
// echoing each value that comes back; and prints a short report on aux
// port 0. The operator's keys choose what happens next.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "VxCommands.h"

namespace vxhost {

class DemoSession {
public:
    DemoSession();

    // The terminal type is known (or the wait for it is over): the first
    // screen. Returns the bytes to send.
    Bytes start(const std::string& terminalType);
    bool started() const { return started_; }

    // Data from the terminal: replies to the demo's commands and keys.
    Bytes receive(const Bytes& data);

    // Once a second: the clock text for the status line. Replies that do not
    // come within a few ticks are given up and reported.
    Bytes tick(const std::string& clock);

    // The operator asked to drop the line; send what receive returned, then close.
    bool wantsClose() const { return wantsClose_; }

    // What the status line shows last: for tests and the console.
    const std::string& statusText() const { return status_; }
    const std::string& checkResult() const { return checkResult_; }
    int macroReplays() const { return macroReplays_; }

    // A line of text the demo placed and checks when it reads the screen back.
    struct Check {
        int row;     // 1-based
        int column;  // 1-based column of the first character
        std::string text;
    };
    const std::vector<Check>& checks() const { return checks_; }

    static constexpr const char* kMenuMacro = "MAINMENU";
    static constexpr int kPromptRow = 16;
    static constexpr int kPromptColumn = 38;

    // The order-entry form: its fields, in the order they are filled in.
    struct OrderField {
        const char* label;
        int row;  // 1-based
        const char* mask;
        uint32_t attributes;
    };
    static constexpr int kOrderFields = 6;
    static constexpr int kOrderColumn = 21;  // 1-based column of every field
    static const std::array<OrderField, kOrderFields>& orderFields();
    // The field now open (its index), or -1.
    int orderField() const { return orderField_; }
    const std::string& orderValue(int field) const { return orderValues_[size_t(field)]; }
    const std::string& orderEcho() const { return orderEcho_; }

private:
    enum class View { Menu, SecondPage, Help, Order, OrderDone };
    enum class Purpose {
        MenuMacro,
        HelpWindow,
        CheckLine,
        CheckCursor,
        ItcMode,
        ItcLine,
        LmrMode,
        Field,
        PrintOpen,
        PrintWrite,
        PrintClose,
        Program
    };
    struct Expected {
        bool ack;      // 0xF0/0xF1 0x14; otherwise lead-in, data, 0x14
        uint8_t lead;  // first byte of a data reply
        VxMode mode;   // for undoing the host byte escape
        Purpose purpose;
        int row = 0;
        // Seconds before the reply is given up: long, as a terminal on a busy
        // machine may be slow, and a reply given up and then coming late
        // would be taken for the operator's keys.
        int ticksLeft = 10;
    };

    Bytes key(uint8_t ch);
    Bytes reply(const Expected& expected, const Bytes& data);
    Bytes expire(const Expected& expected);

    Bytes menuLayout();
    Bytes drawMenu();
    Bytes afterMenu();
    Bytes secondPage();
    Bytes helpWindow();
    Bytes readBack();
    Bytes itcTrip();
    Bytes printReport();
    // Asks the terminal to start a harmless program (exeprog): Korvid asks
    // its operator first.
    Bytes startProgram();
    Bytes reportData() const;
    Bytes statusLine();
    // The order-entry form (DemoOrder.cpp).
    Bytes orderForm();
    Bytes startField(int field);
    Bytes fieldReply(const Bytes& raw);
    Bytes finishOrder();
    // Empty when the finished order is acceptable, else what is wrong and
    // the field to fill in again.
    std::string checkOrder(int& field) const;
    Bytes setMessage(const std::string& text);
    void finishCheck();

    Bytes text(int row, int column, const std::string& s, bool check);
    Bytes colorText(int row, int column, uint8_t tag, uint8_t closing, const std::string& s, bool check);

    VxWriter vx_;
    bool started_ = false;
    bool wantsClose_ = false;
    View view_ = View::Menu;
    std::string terminalType_;
    std::string clock_ = "--:--:--";
    std::string message_;
    std::string checkResult_ = "check pending";
    std::string status_;
    bool secondPageDrawn_ = false;
    int macroReplays_ = 0;

    std::vector<Check> checks_;
    bool recordChecks_ = false;
    int checksPending_ = 0;
    int rowsChecked_ = 0;
    bool reportReadBack_ = false;  // the operator asked: say how it went when done
    std::vector<std::string> checkFailures_;
    int itcPending_ = 0;
    std::vector<std::string> itcFailures_;
    int printPending_ = 0;
    bool programPending_ = false;

    int orderField_ = -1;
    std::array<std::string, kOrderFields> orderValues_;
    std::string orderEcho_;

    std::deque<Expected> expected_;
    bool collecting_ = false;
    Bytes collected_;
};

}  // namespace vxhost
