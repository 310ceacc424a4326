// The records of Korvid's IPC link as a connected program sees them:
// requests it builds (85 bytes, zero-filled), replies (86 bytes) and events
// (162 bytes) it reads from the byte stream. Plain C++; no sockets here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

constexpr int RequestSize = 85;
constexpr int ReplySize = 86;
constexpr int EventSize = 162;
constexpr int MaxText = 79;  // characters of a text field, its NUL not counted

enum Command : uint8_t {
    Status = 0,
    String = 1,
    PostKeyin = 2,
    GetNamedValue = 3,
    GetHost = 4,
    Minimize = 5,
    Restore = 6,
    BringToFront = 7,
    Hide = 8,
};

// Page number that reads the page the operator sees.
constexpr int DisplayedPage = 255;

// Reply types.
enum ReplyType : int {
    StatusReply = 0,
    TextReply = 1,
    NamedValueReply = 2,
    HostReply = 3,
    GraphicsReply = 4
};

std::vector<uint8_t> requestOf(Command command);
// The string request; with graphics it asks for the line-drawing codes of
// the cells (a GraphicsReply, 0x20 where a cell has none) instead of their
// characters. A Korvid that does not know the layer answers with the
// characters (a TextReply).
std::vector<uint8_t> stringRequest(int page, int row, int column, int count, bool graphics = false);
// PostKeyin and getNamedValue; the text must fit (see fitsText).
std::vector<uint8_t> textRequest(Command command, std::string_view text);
// A text fits a text field: at most 79 bytes and no NUL.
bool fitsText(std::string_view text);

struct Reply {
    int type = 0;  // a ReplyType
    int page = 0, row = 0, column = 0, fieldLength = 0;
    std::string text;
};

struct Event {
    int type = 0;  // 0 keyin started, 1 named value recorded, 2 keyin response
    std::string name;
    std::string value;  // type 1: the value; type 2: the reply sent to the host
};

// Takes the bytes as they arrive and hands out whole records.
class RecordReader {
public:
    void push(const uint8_t* bytes, std::size_t count);
    void push(const std::vector<uint8_t>& bytes) { push(bytes.data(), bytes.size()); }
    // The next whole record, when one has arrived: a reply or an event.
    struct Record {
        bool isEvent = false;
        Reply reply;
        Event event;
    };
    std::optional<Record> next();
    // A byte that starts neither a reply nor an event arrived: the stream
    // is not the IPC link's.
    bool broken() const { return broken_; }

private:
    std::vector<uint8_t> buffer_;
    bool broken_ = false;
};

// One line for an event: "keyin", "value NAME=VALUE", "response TEXT"; bytes
// outside printable ASCII and the backslash are written as \xHH.
std::string eventLine(const Event& event);
std::string escaped(std::string_view text);

}  // namespace ctl
