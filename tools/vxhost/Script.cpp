/*
 * Turns the text of a test script into a Script of steps, one step per non-blank line. splitTokens
 * cuts a line into tokens, keeping quoted strings whole and dropping a # comment; tokenBytes turns
 * one token into bytes (numbers, quoted strings with escapes, named bytes, N*token repeats and
 * command names); parseScript dispatches on each line's keyword and builds the step. Two values
 * carry from line to line: the VX mode, which picks the lead-in byte for command names, and the
 * default timeout, which later waiting steps copy. Every parse error becomes a ScriptError
 * prefixed with the script name and line number, and loadScript only reads a file and hands its
 * text to parseScript.
 */
#include "Script.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace vxhost {

namespace {

std::string lower(std::string s) {
    // The cast to uint8_t keeps tolower defined for bytes above 127, which would be negative as a
    // plain char.
    for (char& ch : s) ch = char(std::tolower(uint8_t(ch)));
    return s;
}

bool allDigits(const std::string& s) {
    // An empty string is not a number, so numberValue returns -1 for it.
    if (s.empty()) return false;
    for (char ch : s)
        if (!std::isdigit(uint8_t(ch))) return false;
    return true;
}

int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    ch = char(std::tolower(uint8_t(ch)));
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// A number token: decimal or 0xHH; -1 when the token is not a number.
long numberValue(const std::string& token) {
    // A bare "0x" is too short for this branch and is then refused by allDigits. Example: "0x1F"
    // gives 1*16 + 15 = 31.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        long value = 0;
        for (size_t i = 2; i < token.size(); ++i) {
            const int digit = hexValue(token[i]);
            // Checking before the multiply keeps the value below 0x100000, so a long never
            // overflows; callers apply their own limits of 255 or 65535.
            if (digit < 0 || value > 0xFFFF) return -1;
            value = value * 16 + digit;
        }
        return value;
    }
    // At most six decimal digits, so stol cannot overflow; a longer number gives -1.
    if (!allDigits(token) || token.size() > 6) return -1;
    return std::stol(token);
}

// The token still holds both quotes; the loop reads only the characters between them.
Bytes quoted(const std::string& token) {
    if (token.size() < 2 || token.back() != '"') throw std::invalid_argument("unterminated string " + token);
    Bytes out;
    for (size_t i = 1; i + 1 < token.size(); ++i) {
        char ch = token[i];
        if (ch != '\\') {
            out.push_back(ch);
            continue;
        }
        // A backslash just before the closing quote has no escape character left to read.
        if (i + 2 >= token.size()) throw std::invalid_argument("backslash at the end of " + token);
        ch = token[++i];
        switch (ch) {
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'e': out.push_back('\x1B'); break;
        case '0': out.push_back('\0'); break;
        case 'x': {
            // Both hex digits must lie before the closing quote, at an index below size-1.
            // Example: "\x0D" gives 0*16 + 13 = 13.
            const int hi = i + 1 < token.size() - 1 ? hexValue(token[i + 1]) : -1;
            const int lo = i + 2 < token.size() - 1 ? hexValue(token[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw std::invalid_argument("\\x needs two hex digits in " + token);
            out.push_back(char(hi * 16 + lo));
            i += 2;
            break;
        }
        default: throw std::invalid_argument(std::string("unknown escape \\") + ch + " in " + token);
        }
    }
    return out;
}

// Accepts a plain number, an "s" suffix or an "ms" suffix: "250ms" gives 0.25 and "2s" gives 2.
// The 0 to 3600 range is checked on the number as written, before the ms scale is applied.
double seconds(const std::string& token) {
    std::string number = token;
    double scale = 1.0;
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        number.resize(number.size() - 2);
        scale = 0.001;
    } else if (number.size() > 1 && number.back() == 's') {
        number.pop_back();
    }
    size_t used = 0;
    double value = -1;
    try {
        // stod throws when there are no digits at all; used catches trailing text such as "1.5x".
        value = std::stod(number, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != number.size() || number.empty() || value < 0 || value > 3600)
        throw std::invalid_argument("not a duration: " + token);
    return value * scale;
}

}  // namespace

// Quotes stay in the token for quoted() to handle. A # outside quotes ends the line even in the
// middle of a token, so ab#c gives the token ab.
std::vector<std::string> splitTokens(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char ch = line[i];
        if (std::isspace(uint8_t(ch))) {
            ++i;
            continue;
        }
        if (ch == '#') break;
        std::string token;
        bool inQuotes = false;
        while (i < line.size()) {
            const char c = line[i];
            if (!inQuotes && std::isspace(uint8_t(c))) break;
            if (!inQuotes && c == '#') break;
            token.push_back(c);
            ++i;
            // Inside quotes a backslash and the character after it are copied together, so \" does
            // not close the string; escapes are decoded later by quoted().
            if (c == '\\' && inQuotes && i < line.size()) {
                token.push_back(line[i++]);
            } else if (c == '"') {
                inQuotes = !inQuotes;
            }
        }
        if (inQuotes) throw std::invalid_argument("unterminated string " + token);
        tokens.push_back(token);
    }
    return tokens;
}

// mode is read for lead-in bytes and, when sending, updated by extended commands, so it carries
// over to later tokens and lines.
Bytes tokenBytes(const std::string& token, VxMode& mode, bool sending) {
    // N*TOKEN: N copies of the token.
    const size_t star = token.find('*');
    // A token that starts with a quote is never a repeat, even when its text holds a star.
    // Example: "3*ESC" gives three 0x1B bytes, and "2*3*CR" gives six CRs because the part after
    // the first star is parsed again.
    if (star != std::string::npos && star > 0 && token[0] != '"' && allDigits(token.substr(0, star))) {
        const long count = numberValue(token.substr(0, star));
        if (count < 0 || count > 65535) throw std::invalid_argument("bad count in " + token);
        // The repeated bytes are built once, so a mode switch inside them happens only once.
        const Bytes one = tokenBytes(token.substr(star + 1), mode, sending);
        Bytes out;
        for (long n = 0; n < count; ++n) out += one;
        return out;
    }
    if (token.empty()) throw std::invalid_argument("empty token");
    if (token[0] == '"') return quoted(token);
    // Numbers are tried before names, and byte names before command names.
    const long number = numberValue(token);
    if (number >= 0) {
        if (number > 255) throw std::invalid_argument("byte value above 255: " + token);
        return Bytes(1, char(number));
    }
    const std::string upper = [&] {
        std::string s = token;
        for (char& ch : s) ch = char(std::toupper(uint8_t(ch)));
        return s;
    }();
    struct Named {
        const char* name;
        const char* bytes;
        size_t length;
    };
    // ACK and NAK are the two-byte forms ending in 0x14; all other entries are single bytes, IAC
    // to SE being the telnet byte values.
    static const Named named[] = {
        {"NUL", "\x00", 1},  {"CR", "\r", 1},        {"LF", "\n", 1},        {"ESC", "\x1B", 1},
        {"TERM", "\x14", 1}, {"ACK", "\xF0\x14", 2}, {"NAK", "\xF1\x14", 2}, {"IAC", "\xFF", 1},
        {"DO", "\xFD", 1},   {"DONT", "\xFE", 1},    {"WILL", "\xFB", 1},    {"WONT", "\xFC", 1},
        {"SB", "\xFA", 1},   {"SE", "\xF0", 1},      {"BRK", "\xF3", 1},
    };
    for (const auto& entry : named) {
        if (upper == entry.name) return Bytes(entry.bytes, entry.length);
    }
    // LEAD follows the current mode, so its byte changes after a mode line or an extended command
    // sent earlier.
    if (upper == "LEAD") return Bytes(1, char(leadIn(mode)));
    // Command names are matched without regard to case.
    const std::optional<VxCommandName> command = findCommandName(token);
    if (!command) throw std::invalid_argument("unknown token " + token);
    if (command->extended) {
        // Only sending steps switch the mode: extended code 0 selects LMR and code 1 selects ITC
        // for all later tokens. Expect lines leave the mode as it was.
        if (sending && command->code == 0) mode = VxMode::LMR;
        if (sending && command->code == 1) mode = VxMode::ITC;
        return Bytes{char(EXTENDED), char(command->code)};
    }
    return Bytes{char(leadIn(mode)), char(command->code)};
}

// Scripts start in LMR mode with the default timeout. Each step copies the timeout in force when
// it is parsed, so a timeout line affects only the steps after it.
Script parseScript(const std::string& text, const std::string& name) {
    Script script;
    script.name = name;
    VxMode mode = VxMode::LMR;
    double timeout = kDefaultScriptTimeout;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Strips the CR of CRLF line ends; loadScript reads in binary and keeps them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto fail = [&](const std::string& what) {
            throw ScriptError(name + ":" + std::to_string(lineNumber) + ": " + what);
        };
        std::vector<std::string> tokens;
        try {
            tokens = splitTokens(line);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
        if (tokens.empty()) continue;
        const std::string keyword = lower(tokens[0]);
        std::vector<std::string> args(tokens.begin() + 1, tokens.end());

        ScriptStep step{};
        step.line = lineNumber;
        step.seconds = timeout;
        // "within S" at the end of a waiting step.
        const auto takeWithin = [&] {
            // "within S" must be the last two arguments and is removed before the bytes are
            // parsed, so "within" is never read as a byte token.
            if (args.size() >= 2 && lower(args[args.size() - 2]) == "within") {
                try {
                    step.seconds = seconds(args.back());
                } catch (const std::invalid_argument& e) {
                    fail(e.what());
                }
                args.resize(args.size() - 2);
            }
        };
        const auto takeBytes = [&](bool sending) {
            if (args.empty()) fail(keyword + " needs bytes");
            // N*[ ... ] repeats a group of tokens; groups may nest.
            std::vector<std::pair<long, Bytes>> groups{{1, Bytes()}};
            for (const auto& token : args) {
                const size_t star = token.find('*');
                if (token.size() > 2 && token.back() == '[' && star == token.size() - 2 &&
                    allDigits(token.substr(0, star))) {
                    const long count = numberValue(token.substr(0, star));
                    if (count < 0 || count > 65535) fail("bad count in " + token);
                    groups.emplace_back(count, Bytes());
                    continue;
                }
                if (token == "]") {
                    if (groups.size() < 2) fail("] without N*[");
                    // The binding copies the pair, which is needed because pop_back destroys it.
                    // Example: "2*[ CR 3*[ LF ] ]" gives CR LF LF LF CR LF LF LF.
                    const auto [count, group] = groups.back();
                    groups.pop_back();
                    for (long n = 0; n < count; ++n) groups.back().second += group;
                    continue;
                }
                try {
                    groups.back().second += tokenBytes(token, mode, sending);
                } catch (const std::invalid_argument& e) {
                    fail(e.what());
                }
            }
            // More than one group left means an N*[ was never closed.
            if (groups.size() != 1) fail("N*[ without ]");
            step.bytes = groups.front().second;
        };
        const auto noArgs = [&] {
            if (!args.empty()) fail(keyword + " takes no arguments here: " + args[0]);
        };

        using K = ScriptStep::Kind;
        // The timeout and mode lines only change parser state and add no step.
        if (keyword == "timeout") {
            if (args.size() != 1) fail("timeout needs one value in seconds");
            try {
                timeout = seconds(args[0]);
            } catch (const std::invalid_argument& e) {
                fail(e.what());
            }
            continue;
        } else if (keyword == "mode") {
            if (args.size() != 1 || (lower(args[0]) != "lmr" && lower(args[0]) != "itc"))
                fail("mode is lmr or itc");
            mode = lower(args[0]) == "lmr" ? VxMode::LMR : VxMode::ITC;
            continue;
        } else if (keyword == "accept") {
            step.kind = K::Accept;
            takeWithin();
            noArgs();
        } else if (keyword == "termtype") {
            step.kind = K::TermType;
            takeWithin();
            if (args.size() > 1) fail("termtype takes at most one name");
            if (!args.empty()) {
                try {
                    // A quoted name is decoded with its escapes, and sending=false leaves the mode
                    // alone; an unquoted name is kept as written.
                    step.text = args[0][0] == '"' ? tokenBytes(args[0], mode, false) : args[0];
                } catch (const std::invalid_argument& e) {
                    fail(e.what());
                }
            }
        } else if (keyword == "send") {
            step.kind = K::Send;
            takeBytes(true);
        } else if (keyword == "sendraw") {
            step.kind = K::SendRaw;
            takeBytes(true);
        } else if (keyword == "expect") {
            step.kind = K::Expect;
            takeWithin();
            takeBytes(false);
        } else if (keyword == "expectraw") {
            step.kind = K::ExpectRaw;
            takeWithin();
            takeBytes(false);
        } else if (keyword == "find" || keyword == "findraw") {
            step.kind = keyword == "find" ? K::Find : K::FindRaw;
            takeWithin();
            takeBytes(false);
        } else if (keyword == "wait") {
            // wait takes its own duration and never uses the script timeout.
            step.kind = K::Wait;
            if (args.size() != 1) fail("wait needs one duration");
            try {
                step.seconds = seconds(args[0]);
            } catch (const std::invalid_argument& e) {
                fail(e.what());
            }
        } else if (keyword == "close") {
            step.kind = K::Close;
            noArgs();
        } else if (keyword == "expectclose") {
            step.kind = K::ExpectClose;
            takeWithin();
            noArgs();
        } else if (keyword == "print") {
            step.kind = K::Print;
            // The rest of the line after the keyword, as written.
            const size_t keywordEnd = line.find_first_not_of(" \t") + tokens[0].size();
            const size_t at = line.find_first_not_of(" \t", keywordEnd);
            step.text = at == std::string::npos ? std::string() : line.substr(at);
        } else {
            fail("unknown step " + tokens[0]);
        }
        script.steps.push_back(step);
    }
    return script;
}

Script loadScript(const std::string& path) {
    // Binary mode hands the bytes over unchanged; parseScript removes each line's trailing CR.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ScriptError(path + ": cannot read the script");
    std::ostringstream text;
    text << file.rdbuf();
    return parseScript(text.str(), path);
}

}  // namespace vxhost
