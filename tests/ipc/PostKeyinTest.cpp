// PostKeyin: the keys between "(" and the last ")" are posted to the main
// window in order; "^" names one special key with the rest of the keys.
#include <gtest/gtest.h>

#include "IpcFixture.h"

namespace {

using Keys = std::vector<std::string>;

// Sends one request of type 2 with the text through a fresh link and returns what was posted to
// the main window, each entry as "char ..." or "keydown 0x..".
Keys post(const std::string& text) {
    Machine machine;
    IpcLink link(machine);
    FakeAsyncSocket& client = link.connect();
    client.deliver(request(2, {}, text));
    EXPECT_TRUE(client.written().empty()) << "PostKeyin has no reply";
    return link.keyPosting.keys;
}

TEST(PostKeyin, KeysAndKeyNames) {
    struct Case {
        const char* text;
        Keys keys;
    };
    // Only the span from the first "(" to the last ")" is read; an unknown name after "^" stops
    // the posting, but keys already posted stay, so "(x^F5y)" gives only x.
    const std::vector<Case> cases = {
        {"(ab^CR)", {"char a", "char b", "char #13"}},
        {"(^F5)", {"keydown 0x74"}},
        {"(x^F5y)", {"char x"}},  // "F5y" is no key name
        {"(^CR)", {"char #13"}},
        {"(^F1)", {"keydown 0x70"}},
        {"(^F12)", {"keydown 0x7B"}},
        {"(^SF3)", {"keydown 0x72"}},  // no shift state is posted
        {"(^SF12)", {"keydown 0x7B"}},
        {"(^P)", {"keydown 0x50"}},
        {"(^HOME)", {"keydown 0x24"}},
        {"(^END)", {"keydown 0x23"}},
        {"(^RA)", {"keydown 0x27"}},
        {"(^LA)", {"keydown 0x25"}},
        {"(^UA)", {"keydown 0x26"}},
        {"(^DA)", {"keydown 0x28"}},
        {"(^PU)", {"keydown 0x21"}},
        {"(^PD)", {"keydown 0x22"}},
        {"(^cr)", {}},  // names are case-sensitive
        {"(^)", {}},
        {"(ab^)", {"char a", "char b"}},
        {"login: (user1^CR) please", {"char u", "char s", "char e", "char r", "char 1", "char #13"}},
        {"((a))", {"char (", "char a", "char )"}},  // first "(" to the last ")"
        {"(a)b)", {"char a", "char )", "char b"}},
        {"()", {}},
        {"( )", {"char #32"}},
        {"(a b)", {"char a", "char #32", "char b"}},
        {"abc", {}},   // no ")"
        {"(abc", {}},  // no ")"
        {"abc)", {}},  // ")" but no "(": no keys
        {")(ab", {}},  // the "(" after the last ")"
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(post(c.text), c.keys);
    }
}

// Walks the whole keyNames table: the entry whose virtualKey is 13 is posted as a character, every
// other one as a key-down written as two uppercase hex digits.
TEST(PostKeyin, EveryNameOfTheKeyTableIsPostedWithItsKey) {
    for (const TKeyName& entry : keyNames) {
        SCOPED_TRACE(entry.name);
        char expected[32];
        if (entry.virtualKey == 13)
            std::snprintf(expected, sizeof expected, "char #13");
        else
            std::snprintf(expected, sizeof expected, "keydown 0x%02X",
                          static_cast<unsigned>(entry.virtualKey));
        EXPECT_EQ(post(std::string("(^") + entry.name + ")"), Keys{expected});
    }
}

// Bytes above 127 come out as their unsigned values 233 and 255, not as negative chars.
TEST(PostKeyin, HighBytesArePostedAsTheyAre) {
    EXPECT_EQ(post("(\xE9\xFF)"), (Keys{"char #233", "char #255"}));
}

// Each expected line need only appear somewhere in the log; their order is not checked.
TEST(PostKeyin, Traces) {
    struct Case {
        const char* text;
        std::vector<const char*> lines;
    };
    const std::vector<Case> cases = {
        {"(ab^CR)", {"posting keyin by IPC -(ab^CR)", "IPC keyin string = ab^CR"}},
        {"(abc", {"posting keyin by IPC -(abc", "Error in PostKeyin string - terminator ')' not found"}},
        {"abc)", {"Error in PostKeyin string - '(' not found before ')'"}},
        {"(x^F5y)",
         {"IPC keyin string = x^F5y", "Error in keyin posting by IPC - unknown command following ^"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TracedLink t;
        t.link.connect().deliver(request(2, {}, c.text));
        const std::string log = t.log();
        for (const char* line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

}  // namespace
