// korvidctl's commands; see Ctl.h.
#include "Ctl.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <ostream>

#include "CtlRecords.h"
#include "core/LineGraphics.h"

namespace ctl {

namespace {

// from_chars accepts an optional '-' but no '+', spaces or trailing text: "08" gives 8, while "8x"
// fails because p stops before end. The range is inclusive, and callers use value only when true
// is returned.
bool parseInt(const std::string& text, long low, long high, long& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && value >= low && value <= high;
}

bool parseSeconds(const std::string& text, double& value) {
    // Whole seconds or with a fraction: digits, one optional point.
    if (text.empty() || text.size() > 12) return false;
    double whole = 0, scale = 0;
    for (char c : text) {
        if (c == '.' && scale == 0) {
            scale = 1;
        } else if (c >= '0' && c <= '9') {
            if (scale == 0) {
                whole = whole * 10 + (c - '0');
            } else {
                scale /= 10;
                whole += (c - '0') * scale;
            }
        } else {
            return false;
        }
    }
    value = whole;
    return true;
}

// A connected link to Korvid: requests, replies, events.
class Link {
public:
    // The transport is held by reference, and the destructor closes it; with copying deleted, a
    // single Link does the close.
    Link(Transport& transport, std::ostream& err) : t_(transport), err_(err) {}
    ~Link() { t_.close(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Connects, and asks for the status once: Korvid closes a connection it
    // will not serve at once and without a word, so only a reply shows that
    // this program is served (and that nothing it sends is lost unseen).
    int connect(const Options& o) {
        // Attempts repeat every 50 ms until ConnectRetryMs has passed since this start; again is
        // taken right after each open, before the status exchange.
        const int64_t start = t_.nowMs();
        for (;;) {
            std::string error;
            const Transport::Open result = t_.open(o.address, o.port, error);
            const bool again = t_.nowMs() - start < ConnectRetryMs;
            if (result == Transport::Open::Connected) {
                Reply r;
                // A failed send counts as Closed, so it is retried the same way as a connection
                // Korvid drops.
                const Got got = t_.send(requestOf(Status), error) ? awaitReply(r) : Got::Closed;
                if (got == Got::Reply) return Done;
                // NoReply or Broken ends the attempt at once with NoLink; only a closed link is
                // retried.
                if (got != Got::Closed) return failed(got);
                // The reader and the queued events are reset so that no bytes or events from the
                // dropped connection mix into the next one.
                t_.close();
                reader_ = RecordReader();
                events_.clear();
                // Korvid may not yet have seen the previous program leave.
                if (again) {
                    t_.sleepMs(50);
                    continue;
                }
                err_ << "korvidctl: the Korvid session at " << o.address << " port " << o.port
                     << " refused this connection (another user's session, or another program is "
                        "connected)\n";
                return Refused;
            }
            // Korvid may be starting.
            if (result == Transport::Open::Refused && again) {
                t_.sleepMs(50);
                continue;
            }
            // This is reached for every open result other than Connected, and for Refused once the
            // retry time is over; the hint is added only for Refused.
            err_ << "korvidctl: cannot reach Korvid at " << o.address << " port " << o.port << ": " << error
                 << (result == Transport::Open::Refused ? " (nothing listens there: is Korvid running?)" : "")
                 << "\n";
            return NoLink;
        }
    }

    // On failure the reason is written to the error stream and false returned, so callers only map
    // it to an exit code.
    bool send(const std::vector<uint8_t>& request) {
        std::string error;
        if (t_.send(request, error)) return true;
        err_ << "korvidctl: the link failed: " << error << "\n";
        return false;
    }

    // The next reply; events that come first are kept for later.
    bool reply(Reply& out) {
        const Got got = awaitReply(out);
        // failed() returns Done only for Got::Reply, so this is true exactly when a reply came;
        // otherwise the reason is printed.
        return got == Got::Reply || failed(got) == Done;
    }

    // The reply is awaited only if the send succeeded.
    bool ask(const std::vector<uint8_t>& request, Reply& out) { return send(request) && reply(out); }

    // The next event, waiting without limit; false when the link ends.
    bool event(Event& out) {
        // Events queued while awaiting replies come first, oldest first; after that, records from
        // the reader that are not events are consumed and dropped here.
        for (;;) {
            if (!events_.empty()) {
                out = events_.front();
                events_.erase(events_.begin());
                return true;
            }
            while (auto record = reader_.next()) {
                if (record->isEvent) {
                    out = record->event;
                    return true;
                }
            }
            if (reader_.broken()) {
                err_ << "korvidctl: the peer does not speak Korvid's IPC link\n";
                return false;
            }
            std::vector<uint8_t> bytes;
            // A wait of -1 has no time limit; only a closed link ends it.
            if (t_.receive(bytes, -1) == Transport::Wait::Closed) {
                err_ << "korvidctl: Korvid closed the link\n";
                return false;
            }
            reader_.push(bytes);
        }
    }

private:
    enum class Got { Reply, Closed, NoReply, Broken };

    // The time left is recomputed from start on each round, so several partial receives together
    // never wait longer than ReplyTimeoutMs.
    Got awaitReply(Reply& out) {
        const int64_t start = t_.nowMs();
        for (;;) {
            while (auto record = reader_.next()) {
                if (record->isEvent) {
                    // Events met before the reply are queued for event() instead of being lost.
                    events_.push_back(record->event);
                    continue;
                }
                out = record->reply;
                return Got::Reply;
            }
            // A broken stream is reported before any further wait, since more bytes cannot repair
            // it.
            if (reader_.broken()) return Got::Broken;
            const int left = ReplyTimeoutMs - static_cast<int>(t_.nowMs() - start);
            if (left <= 0) return Got::NoReply;
            std::vector<uint8_t> bytes;
            if (t_.receive(bytes, left) == Transport::Wait::Closed) return Got::Closed;
            reader_.push(bytes);
        }
    }

    // Says why no reply came; NoLink.
    int failed(Got got) {
        // Got::Reply gives Done, while every other case prints its reason and gives NoLink.
        switch (got) {
        case Got::Broken: err_ << "korvidctl: the peer does not speak Korvid's IPC link\n"; break;
        case Got::NoReply: err_ << "korvidctl: no reply from Korvid\n"; break;
        case Got::Closed: err_ << "korvidctl: Korvid closed the link\n"; break;
        case Got::Reply: return Done;
        }
        return NoLink;
    }

    Transport& t_;
    std::ostream& err_;
    RecordReader reader_;
    std::vector<Event> events_;
};

// Reads count characters; a cell holding NUL ends the reply's text early,
// so the rest is given as blanks.
bool readText(Link& link, int page, int row, int column, int count, std::string& text) {
    Reply r;
    if (!link.ask(stringRequest(page, row, column, count), r)) return false;
    text = r.text;
    return true;
}

// count cells as the operator sees them, as Copy Screen gives them: the
// characters, and line graphics as box-drawing characters (UTF-8).
bool readCells(Link& link, int page, int row, int column, int count, std::string& text) {
    // The first read is padded with blanks to count, so each cell has one character even where a
    // NUL cut the text short.
    std::string characters;
    if (!readText(link, page, row, column, count, characters)) return false;
    characters.resize(static_cast<std::size_t>(count), ' ');
    Reply r;
    // The second request asks for the same cells with the graphics flag set.
    if (!link.ask(stringRequest(page, row, column, count, true), r)) return false;
    // An older Korvid answers with the characters again: no graphics then.
    const std::string graphics = r.type == GraphicsReply ? r.text : std::string();
    text.clear();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // Each graphics byte maps to a box-drawing character, and a zero result keeps the cell's
        // character; cells past the end of the graphics text keep theirs too.
        const char32_t line = i < graphics.size() ? lineGraphicChar(static_cast<uint8_t>(graphics[i])) : 0;
        if (line != 0)
            appendUtf8(text, line);
        else
            text += characters[i];
    }
    return true;
}

// The whole page, one string a row; with graphics the rows show line
// graphics (readCells), else the rows are the cells' characters, one byte a
// cell. The link does not tell the screen's size: a cell that cannot be
// read gives no text, which finds the last column and the last row.
bool readScreen(Link& link, int page, bool graphics, std::vector<std::string>& rows) {
    rows.clear();
    std::string probe;
    int columns = 0;
    // A one-character read at the last column of a candidate width tells whether that width
    // exists: on an 80-column page, column 131 gives no text and column 79 does, so columns
    // becomes 80.
    for (int candidate : {132, 80}) {
        if (!readText(link, page, 0, candidate - 1, 1, probe)) return false;
        if (!probe.empty()) {
            columns = candidate;
            break;
        }
    }
    // This scan runs only if both probes were empty: the first column from 78 down that gives text
    // at c fixes the width at c + 1.
    for (int c = 78; columns == 0 && c >= 0; --c) {
        if (!readText(link, page, 0, c, 1, probe)) return false;
        if (!probe.empty()) columns = c + 1;
    }
    // With no readable cell in row 0 the page counts as empty, and true is returned with no rows.
    if (columns == 0) return true;
    // Rows are read until one whose first cell gives no text, and at most 255 rows.
    for (int row = 0; row < 255; ++row) {
        if (!readText(link, page, row, 0, 1, probe)) return false;
        if (probe.empty()) break;
        std::string line;
        // Each row is read in chunks of at most MaxText cells; if MaxText were 79, a 132-column
        // row would be read as 79 cells and then 53.
        for (int column = 0; column < columns; column += MaxText) {
            const int n = std::min(MaxText, columns - column);
            std::string part;
            if (graphics) {
                if (!readCells(link, page, row, column, n, part)) return false;
            } else {
                if (!readText(link, page, row, column, n, part)) return false;
                // Padding keeps one byte per cell, so a byte offset in the row equals the column.
                part.resize(static_cast<std::size_t>(n), ' ');
            }
            line += part;
        }
        rows.push_back(line);
    }
    return true;
}

// A negative page, meaning none was given, means the page shown.
int pageOf(const Options& o) { return o.page < 0 ? DisplayedPage : o.page; }

// The PostKeyin request for keys typed as TEXT: the link takes the keys
// between "(" and ")", and a "^" names one special key with the rest.
bool keysRequest(const std::string& text, std::vector<uint8_t>& request, std::string& error) {
    // fitsText checks the wrapped text, so the two parentheses count toward the limit.
    const std::string keys = "(" + text + ")";
    if (!fitsText(keys)) {
        error = "the text is too long (at most 77 characters)";
        return false;
    }
    // A second caret anywhere after the first is rejected, so at most one special key can be
    // given.
    const std::size_t caret = text.find('^');
    if (caret != std::string::npos && text.find('^', caret + 1) != std::string::npos) {
        error = "only one ^NAME, at the end of the text";
        return false;
    }
    // Korvid ignores a name it does not know; say so here instead.
    static const char* const kNames[] = {"CR",  "F1",  "F2",  "F3",  "F4",   "F5",   "F6",   "F7",  "F8",
                                         "F9",  "F10", "F11", "F12", "SF1",  "SF2",  "SF3",  "SF4", "SF5",
                                         "SF6", "SF7", "SF8", "SF9", "SF10", "SF11", "SF12", "P",   "HOME",
                                         "END", "RA",  "LA",  "UA",  "DA",   "PU",   "PD"};
    // The rest of the text after the caret must equal a name exactly and case-sensitively:
    // "abc^CR" passes, while "abc^cr" and "^CRx" fail.
    if (caret != std::string::npos &&
        std::none_of(std::begin(kNames), std::end(kNames), [&](const char* name) {
            return text.compare(caret + 1, std::string::npos, name) == 0;
        })) {
        error = "no key is named ^" + text.substr(caret + 1) + " (the name ends the text)";
        return false;
    }
    request = textRequest(PostKeyin, keys);
    return true;
}

}  // namespace

std::string usageText() {
    return "usage: korvidctl [--port N] [--address A] COMMAND [ARGUMENTS]\n"
           "\n"
           "Drives a running Korvid through its IPC link (port 5555 unless [default]\n"
           "ipcbaseport says otherwise; the second Korvid on a machine takes the next port).\n"
           "Korvid serves one program at a time, and only programs of the user who runs it\n"
           "(unless [default] ipcanyuser=1): any other connection is closed at once.\n"
           "Rows and columns count from 0; PAGE is 0 to 3.\n"
           "\n"
           "  status                       print \"row R column C field L\": the cursor the host\n"
           "                               set and the length of the keyin field it started\n"
           "  text PAGE ROW COL COUNT      print COUNT characters (0 to 79) from ROW, COL on\n"
           "  screen [PAGE]                print every row of PAGE (default: the page shown),\n"
           "                               line graphics as box-drawing characters (UTF-8)\n"
           "  keys TEXT                    type TEXT into Korvid; it may end in one special key\n"
           "                               ^NAME: CR, F1..F12, SF1..SF12, P, HOME, END, RA, LA,\n"
           "                               UA, DA, PU, PD (at most 77 characters in all)\n"
           "  value NAME                   print the value the host recorded under NAME\n"
           "  host                         print the host name of Korvid's session\n"
           "  window minimize|restore|front|hide\n"
           "  wait-text TEXT [--timeout S] [--page P]\n"
           "                               wait until TEXT is on the page (default 30 s), then\n"
           "                               print \"ROW COL\" where it starts\n"
           "  events [--count N] [--keys TEXT]\n"
           "                               print each event as a line until interrupted (or N\n"
           "                               events): \"keyin\", \"value NAME=VALUE\", \"response\n"
           "                               TEXT\" (bytes other than printable ASCII as \\xHH);\n"
           "                               --keys types TEXT (as keys does) once listening, so\n"
           "                               that no event it causes is missed\n"
           "\n"
           "Exit codes: 0 done; 1 no link (nothing listens, the link closed, no reply);\n"
           "2 wrong usage; 3 no such value; 4 wait-text timed out; 5 refused (the Korvid\n"
           "there runs as another user, or another program is connected to it).\n";
}

// Any word not starting with "--" becomes a command word, as does every word after "--", except
// "-h", which means help even there. Options may come before or after the command, each other
// option takes the next argument as its value, and a repeated option keeps its last value.
bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-' || a[1] != '-') {
            if (a == "-h") {
                o.help = true;
                continue;
            }
            o.words.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help") {
            o.help = true;
            continue;
        }
        // The value is required before the name is checked, so an unknown option given last is
        // reported as needing a value.
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        long n = 0;
        if (a == "--port") {
            if (!parseInt(v, 1, 65535, n)) {
                error = "--port takes a port number, not " + v;
                return false;
            }
            o.port = static_cast<int>(n);
        } else if (a == "--address") {
            o.address = v;
        } else if (a == "--timeout") {
            if (!parseSeconds(v, o.timeoutSeconds)) {
                error = "--timeout takes seconds, not " + v;
                return false;
            }
        } else if (a == "--page") {
            if (!parseInt(v, 0, 3, n)) {
                error = "--page takes 0 to 3, not " + v;
                return false;
            }
            o.page = static_cast<int>(n);
        } else if (a == "--keys") {
            o.haveKeys = true;
            o.keys = v;
        } else if (a == "--count") {
            // The upper bound keeps the value inside a long on every platform; run treats a
            // negative count as no limit.
            if (!parseInt(v, 1, 1000000000L, n)) {
                error = "--count takes a positive number, not " + v;
                return false;
            }
            o.count = n;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// The command line is checked completely before connecting, so a usage error gives Usage without
// touching Korvid. Then connect() proves the link is served, and a single command runs; its exit
// code is the return value.
int run(const std::vector<std::string>& args, Transport& transport, std::ostream& out, std::ostream& err) {
    Options o;
    std::string error;
    if (!parseOptions(args, o, error)) {
        err << "korvidctl: " << error << "\n" << usageText();
        return Usage;
    }
    if (o.help) {
        out << usageText();
        return Done;
    }
    auto usage = [&](const std::string& why) {
        err << "korvidctl: " << why << "\n" << usageText();
        return Usage;
    };
    if (o.words.empty()) return usage("no command");
    const std::string command = o.words[0];
    const std::size_t argc = o.words.size() - 1;
    const std::vector<std::string> a(o.words.begin() + 1, o.words.end());

    // Check the whole command line before connecting.
    long page = 0, row = 0, column = 0, count = 0;
    std::vector<uint8_t> request;
    // Because of this check, only events reaches keysRequest in the branch below.
    if (o.haveKeys && command != "events") return usage("--keys goes with events");
    if (command == "status" || command == "host" || command == "events") {
        if (argc != 0) return usage(command + " takes no arguments");
        if (o.haveKeys && !keysRequest(o.keys, request, error)) return usage("--keys: " + error);
    } else if (command == "text") {
        if (argc != 4 || !parseInt(a[0], 0, 3, page) || !parseInt(a[1], 0, 254, row) ||
            !parseInt(a[2], 0, 254, column) || !parseInt(a[3], 0, MaxText, count))
            return usage("text takes PAGE (0-3) ROW COL COUNT (0-79)");
    } else if (command == "screen") {
        if (argc > 1 || (argc == 1 && !parseInt(a[0], 0, 3, page)))
            return usage("screen takes a PAGE of 0 to 3");
        // The page given is stored in o.page so that pageOf uses it instead of the page shown.
        if (argc == 1) o.page = static_cast<int>(page);
    } else if (command == "keys") {
        if (argc != 1) return usage("keys takes one TEXT");
        if (!keysRequest(a[0], request, error)) return usage("keys: " + error);
    } else if (command == "value") {
        if (argc != 1 || a[0].empty() || !fitsText(a[0]))
            return usage("value takes one NAME of 1 to 79 characters");
        request = textRequest(GetNamedValue, a[0]);
    } else if (command == "window") {
        static const std::pair<const char*, Command> kinds[] = {
            {"minimize", Minimize}, {"restore", Restore}, {"front", BringToFront}, {"hide", Hide}};
        // request stays empty unless there is exactly one argument and it matches a name, which
        // the next line turns into a usage error.
        for (const auto& [name, code] : kinds)
            if (argc == 1 && a[0] == name) request = requestOf(code);
        if (request.empty()) return usage("window takes minimize, restore, front or hide");
    } else if (command == "wait-text") {
        if (argc != 1 || a[0].empty()) return usage("wait-text takes one TEXT");
    } else {
        return usage("unknown command " + command);
    }

    // From here on, each return closes the transport through the Link's destructor.
    Link link(transport, err);
    // connect's result is the exit code when it fails: Refused, or NoLink.
    if (const int result = link.connect(o); result != Done) return result;

    Reply r;
    if (command == "status") {
        if (!link.ask(requestOf(Status), r)) return NoLink;
        out << "row " << r.row << " column " << r.column << " field " << r.fieldLength << "\n";
    } else if (command == "host") {
        if (!link.ask(requestOf(GetHost), r)) return NoLink;
        out << r.text << "\n";
    } else if (command == "text") {
        std::string text;
        if (!readText(link, static_cast<int>(page), static_cast<int>(row), static_cast<int>(column),
                      static_cast<int>(count), text))
            return NoLink;
        out << text << "\n";
    } else if (command == "screen") {
        std::vector<std::string> rows;
        if (!readScreen(link, pageOf(o), true, rows)) return NoLink;
        for (const std::string& line : rows) out << line << "\n";
    } else if (command == "keys" || command == "window") {
        // Keys and window commands get no reply, so only the send is checked.
        if (!link.send(request)) return NoLink;
    } else if (command == "value") {
        if (!link.ask(request, r)) return NoLink;
        // The link answers an unknown name with this text.
        if (r.text == "not found") {
            err << "korvidctl: the host recorded no value named " << a[0] << "\n";
            return NotFound;
        }
        out << r.text << "\n";
    } else if (command == "wait-text") {
        const int64_t start = transport.nowMs();
        // The timeout becomes whole milliseconds: 2.5 s gives 2500.
        const int64_t limit = static_cast<int64_t>(o.timeoutSeconds * 1000);
        for (;;) {
            // Characters only: the column found is the cell's.
            std::vector<std::string> rows;
            if (!readScreen(link, pageOf(o), false, rows)) return NoLink;
            // The first match in row order wins, and i counts rows from 0 as readScreen reads
            // them.
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::size_t at = rows[i].find(a[0]);
                if (at != std::string::npos) {
                    out << i << " " << at << "\n";
                    return Done;
                }
            }
            // The limit is tested only after a full read, so even a timeout of 0 looks at the page
            // once.
            if (transport.nowMs() - start >= limit) {
                err << "korvidctl: \"" << a[0] << "\" did not appear within " << o.timeoutSeconds << " s\n";
                return TimedOut;
            }
            transport.sleepMs(PollIntervalMs);
        }
    } else if (command == "events") {
        // The keys are sent only after the link is served, so events they cause are queued or read
        // below, not missed.
        if (o.haveKeys && !link.send(request)) return NoLink;
        for (long seen = 0; o.count < 0 || seen < o.count; ++seen) {
            Event e;
            if (!link.event(e)) return NoLink;
            // endl flushes each line, so a program reading this output sees each event as it
            // comes.
            out << eventLine(e) << std::endl;
        }
    }
    out.flush();
    return Done;
}

}  // namespace ctl
