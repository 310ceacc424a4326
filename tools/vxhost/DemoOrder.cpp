// DemoSession: the order-entry form. The host draws the form, then opens
// its fields one at a time with smartkeyin; the terminal edits each field
// locally and sends back one reply (lead-in, terminator, data, 0x14). The
// host echoes what arrived, goes forward or back as the terminator says,
// and checks the whole order at the end.
#include <cstdio>
#include <cstdlib>

#include "DemoSession.h"

namespace vxhost {

namespace {

// Field attributes the form uses.
constexpr uint32_t kNoBackup = 0x000001;
constexpr uint32_t kRequired = 0x000004;
constexpr uint32_t kAllRequired = 0x000400;
constexpr uint32_t kWholeNum = 0x000800;
constexpr uint32_t kNumeric = 0x001000;
constexpr uint32_t kQuiet = 0x020000;
constexpr uint32_t kFixedChars = 0x040000;

// F5 (function key 1) leaves the form.
constexpr uint32_t kF5Mask = 0x40000000;
constexpr uint8_t kF5Terminator = 100 + 1;

constexpr uint8_t kScreen = 0x17;  // light grey on dark blue
constexpr uint8_t kTitle = 0x3F;   // white on dark cyan
constexpr uint8_t kField = 0x70;   // black on light grey
constexpr uint8_t kEcho = 0x1E;    // yellow on dark blue
constexpr uint8_t kError = 0x4F;   // white on dark red
constexpr uint8_t kGood = 0x2F;    // white on dark green

constexpr int kOrderPage = 2;
constexpr int kEchoRow = 18;
constexpr int kResultRow = 20;
constexpr int kHelpRow = 22;
constexpr int kWide = 76;

std::string padded(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    s.append(width - s.size(), ' ');
    return s;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The number of positions a mask gives a field (the masks here use no
// repeat counts or escapes).
int maskLength(const char* mask) { return int(std::string(mask).size()); }

// The price arrives as digits without its point: the last two are cents.
long priceCents(const std::string& value) { return std::strtol(trimmed(value).c_str(), nullptr, 10); }

std::string money(long cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%02ld", cents < 0 ? "-" : "", std::labs(cents) / 100,
                  std::labs(cents) % 100);
    return text;
}

}  // namespace

const std::array<DemoSession::OrderField, DemoSession::kOrderFields>& DemoSession::orderFields() {
    static const std::array<OrderField, kOrderFields> fields = {{
        {"Account code", 5, "AAAAAAAA", kRequired | kNoBackup},
        {"Item number", 7, "AAA-9999", kAllRequired},
        {"Quantity", 9, "9,999", kWholeNum | kRequired},
        {"Unit price", 11, "#9,999.99", kNumeric | kRequired},
        {"Delivery date", 13, "99/99/9999", kFixedChars | kAllRequired},
        {"Password", 15, "XXXXXXXX", kQuiet | kRequired},
    }};
    return fields;
}

Bytes DemoSession::orderForm() {
    view_ = View::Order;
    orderValues_ = {};
    orderEcho_.clear();
    Bytes out = vx_.setcurpage(kOrderPage, true) + vx_.pageclear(kOrderPage, kScreen);
    out += colorText(1, 1, kTitle, kTitle, padded("  Order entry: each field is edited by the terminal", 78),
                     false);
    out += text(3, 5, "Fill in the fields; the host sees each one only when it is finished.", false);
    for (const auto& field : orderFields()) {
        out += text(field.row, 5, padded(field.label, 14) + ":", false);
        out += colorText(field.row, kOrderColumn - 1, kField, kScreen,
                         std::string(size_t(maskLength(field.mask)), ' '), false);
    }
    out += text(7, 35, "three letters, then four digits", false);
    out += text(11, 35, "type 1250 for 12.50, or 12.5", false);
    out += text(13, 35, "month/day/year", false);
    out += text(kHelpRow, 3, "Enter: next field   [: previous field   Shift+Home: undo   F5: leave", false);
    out += vx_.fkeymask(kF5Mask);
    out += setMessage("order entry");
    out += startField(0);
    return out;
}

Bytes DemoSession::startField(int field) {
    orderField_ = field;
    const OrderField& f = orderFields()[size_t(field)];
    Expected reply{false, leadIn(vx_.mode()), vx_.mode(), Purpose::Field, field};
    reply.ticksLeft = 24 * 3600;  // the operator takes the time it takes
    expected_.push_back(reply);
    return vx_.smartkeyin(f.row, kOrderColumn, maskLength(f.mask), f.attributes, 0, f.mask);
}

Bytes DemoSession::fieldReply(const Bytes& raw) {
    const int field = orderField_;
    orderField_ = -1;
    if (field < 0 || raw.empty()) return {};
    const uint8_t terminator = uint8_t(raw[0]);
    const std::string data = raw.substr(1);
    const OrderField& f = orderFields()[size_t(field)];
    char code[8];
    std::snprintf(code, sizeof code, terminator >= 0x20 && terminator < 0x7F ? "'%c'" : "%d", terminator);
    const bool quiet = (f.attributes & kQuiet) != 0;
    std::string shown = quiet ? "(" + std::to_string(trimmed(data).size()) + " characters)"
                              : "\"" + data + "\"";

    Bytes out;
    switch (terminator) {
    case '0':  // typed data
    case '4':  // left empty
        orderValues_[size_t(field)] = data;
        break;
    case '3':  // unchanged: the value the host already has stands
        shown = "unchanged";
        break;
    case '1':  // backup: the field before
        orderEcho_ = std::string(f.label) + ": backup key";
        out += colorText(kEchoRow, 4, kEcho, kScreen, padded(orderEcho_, kWide - 2), false);
        return out + startField(field > 0 ? field - 1 : 0);
    case kF5Terminator:
        view_ = View::Menu;
        orderEcho_.clear();
        return vx_.setcurpage(0, true) + vx_.setcurspos(kPromptRow, kPromptColumn) + vx_.togglecursor(true) +
               setMessage("order form left with F5");
    default:  // a timeout or a key this form does not use: the same field again
        orderEcho_ = std::string(f.label) + ": ended with terminator " + code + ", again";
        out += colorText(kEchoRow, 4, kEcho, kScreen, padded(orderEcho_, kWide - 2), false);
        return out + startField(field);
    }
    orderEcho_ = std::string("host got ") + f.label + " = " + shown + " (terminator " + code + ")";
    out += colorText(kEchoRow, 4, kEcho, kScreen, padded(orderEcho_, kWide - 2), false);
    out += setMessage(std::string(f.label) + " received");
    if (field + 1 < kOrderFields) return out + startField(field + 1);
    return out + finishOrder();
}

std::string DemoSession::checkOrder(int& field) const {
    field = 0;
    if (trimmed(orderValues_[0]).empty()) return "an account code is needed";
    field = 2;
    const long quantity = std::strtol(trimmed(orderValues_[2]).c_str(), nullptr, 10);
    if (quantity <= 0) return "the quantity must be above 0";
    field = 3;
    if (priceCents(orderValues_[3]) <= 0) return "the price must be above 0";
    field = 4;
    const std::string& date = orderValues_[4];
    const int month = std::atoi(date.substr(0, 2).c_str());
    const int day = date.size() > 3 ? std::atoi(date.substr(3, 2).c_str()) : 0;
    if (month < 1 || month > 12) return "the month must be 1 to 12";
    if (day < 1 || day > 31) return "the day must be 1 to 31";
    field = 5;
    if (trimmed(orderValues_[5]).size() < 4) return "the password is too short";
    return {};
}

Bytes DemoSession::finishOrder() {
    int field = 0;
    const std::string problem = checkOrder(field);
    if (!problem.empty()) {
        Bytes out = colorText(kResultRow, 4, kError, kScreen, padded("Not accepted: " + problem, kWide - 2),
                              false);
        return out + setMessage("order refused: " + problem) + startField(field);
    }
    const long quantity = std::strtol(trimmed(orderValues_[2]).c_str(), nullptr, 10);
    const long cents = priceCents(orderValues_[3]);
    const std::string summary = "Accepted: " + trimmed(orderValues_[0]) + " orders " +
                                std::to_string(quantity) + " x " + trimmed(orderValues_[1]) + " at " +
                                money(cents) + " = " + money(quantity * cents) + ", delivery " +
                                orderValues_[4];
    view_ = View::OrderDone;
    Bytes out = colorText(kResultRow, 4, kGood, kScreen, padded(summary, kWide - 2), false);
    out += text(kHelpRow, 3, padded("Press any key for the main menu.", kWide), false);
    out += vx_.setcurspos(kHelpRow, 36) + vx_.togglecursor(true);
    return out + setMessage("order accepted");
}

}  // namespace vxhost
