// The IPC link's records; see CtlRecords.h.
#include "CtlRecords.h"

#include <algorithm>
#include <cstdio>

namespace ctl {

namespace {

// A NUL-terminated text field of size bytes.
std::string fieldText(const uint8_t* field, int size) {
    // Stops at the first NUL, or after size bytes if the field has none; a field holding "ab" and
    // then zeros gives "ab".
    const uint8_t* end = std::find(field, field + size, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

}  // namespace

std::vector<uint8_t> requestOf(Command command) {
    // Every request is RequestSize (85) bytes with the command in byte 0; bytes a request does not
    // set stay zero.
    std::vector<uint8_t> request(RequestSize, 0);
    request[0] = command;
    return request;
}

std::vector<uint8_t> stringRequest(int page, int row, int column, int count, bool graphics) {
    std::vector<uint8_t> request = requestOf(String);
    // The casts keep the low byte, so a page of -1 goes out as 255, the same value as
    // DisplayedPage.
    request[1] = static_cast<uint8_t>(page);
    request[2] = static_cast<uint8_t>(row);
    request[3] = static_cast<uint8_t>(column);
    // The count is clamped to 0..MaxText: 200 is sent as 79, and -3 as 0.
    request[4] = static_cast<uint8_t>(std::clamp(count, 0, MaxText));
    request[5] = graphics ? 1 : 0;  // the layer: characters or line-drawing codes
    return request;
}

bool fitsText(std::string_view text) {
    // "abc" fits; 80 bytes, or any text holding a NUL, does not.
    return text.size() <= static_cast<std::size_t>(MaxText) && text.find('\0') == std::string_view::npos;
}

std::vector<uint8_t> textRequest(Command command, std::string_view text) {
    std::vector<uint8_t> request = requestOf(command);
    // The text fills bytes 5 to 83 at most, so byte 84 stays zero and ends the field even at 79
    // characters.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(MaxText));
    std::copy_n(text.begin(), n, request.begin() + 5);
    return request;
}

void RecordReader::push(const uint8_t* bytes, std::size_t count) {
    // Only appends; records are taken out by next().
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

std::optional<RecordReader::Record> RecordReader::next() {
    // Once broken, next() gives nothing more, whatever is pushed later.
    if (buffer_.empty() || broken_) return std::nullopt;
    const uint8_t kind = buffer_[0];
    // Byte 0 tells the kind: 0 starts an event and 1 a reply.
    if (kind > 1) {
        broken_ = true;
        return std::nullopt;
    }
    const std::size_t size = kind == 0 ? EventSize : ReplySize;
    // A record that has partly arrived stays buffered, for example 100 of an event's 162 bytes.
    if (buffer_.size() < size) return std::nullopt;
    Record record;
    const uint8_t* r = buffer_.data();
    if (kind == 0) {
        record.isEvent = true;
        record.event.type = r[1];
        // Event layout: type in byte 1, name in bytes 2 to 81, value in bytes 82 to 161.
        record.event.name = fieldText(r + 2, 80);
        record.event.value = fieldText(r + 82, 80);
    } else {
        record.reply.type = r[1];
        record.reply.page = r[2];
        record.reply.row = r[3];
        record.reply.column = r[4];
        record.reply.fieldLength = r[5];
        // Reply layout: five one-byte fields in bytes 1 to 5, text in bytes 6 to 85.
        record.reply.text = fieldText(r + 6, 80);
    }
    // Drops the bytes just read, so the next record starts at buffer_[0].
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size));
    return record;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped too, so every \x in the output comes from an escape; a newline
        // becomes \x0A.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string eventLine(const Event& event) {
    switch (event.type) {
    case 0: return "keyin";
    case 1: return "value " + escaped(event.name) + "=" + escaped(event.value);
    case 2: return "response " + escaped(event.value);
    // Unknown types keep their number, e.g. "event 7".
    default: return "event " + std::to_string(event.type);
    }
}

}  // namespace ctl
