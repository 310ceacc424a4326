// Shared set-up of the screen model tests: a model on a fake window and a
// fake clipboard, with its trace log in a temporary file that tests can
// read back, and a private configuration folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "core/Globals.h"
#include "fakes/FakeClipboard.h"
#include "fakes/FakeWindowSurface.h"
#include "screen/EScreen.h"
#include "screen/PageDump.h"

namespace screentest {

// A folder of this test process's own, removed when the process ends.
struct ScratchFolder {
    ScratchFolder() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("korvid_screen_test_" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

inline const std::filesystem::path& scratchFolder() {
    static ScratchFolder folder;
    return folder.path;
}

// Points the configuration at an empty folder of our own, so that the
// operator's real Korvid.ini plays no part.
inline void useScratchConfiguration() {
    const std::string folder = scratchFolder().string();
#ifdef _WIN32
    _putenv_s("KORVID_HOME", folder.c_str());
#else
    setenv("KORVID_HOME", folder.c_str(), 1);
#endif
}

inline std::string row(const TEScreen& s, int r, int page = -1) {
    const uint8_t* chars = s.rowChars(page < 0 ? s.getCurrentPage() : page, r);
    return chars ? std::string(reinterpret_cast<const char*>(chars), s.getColumns()) : std::string();
}

}  // namespace screentest

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screentest::useScratchConfiguration();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".log";
        for (char& c : name)
            if (c == '/') c = '_';
        logPath = screentest::scratchFolder() / name;
        globals.logger().Open(logPath.string());
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(10);
        screen = std::make_unique<TEScreen>(globals);
        screen->setOwnerWindow(&surface);
        screen->setClipboard(&clipboard);
        screen->setSize(25, 80);
        surface.clear();
    }
    void TearDown() override {
        screen.reset();
        globals.logger().Close();
        std::error_code ignored;
        std::filesystem::remove(logPath, ignored);
    }

    // Everything traced so far.
    std::string log() const {
        std::ifstream in(logPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
    void clearLog() {
        globals.logger().Close();
        globals.logger().Open(logPath.string());
    }

    std::string dump(int page = -1) const {
        return dumpPage(*screen, page < 0 ? screen->getCurrentPage() : page);
    }
    std::string rowText(int r) const { return screentest::row(*screen, r); }

    TGlobals globals;
    FakeWindowSurface surface;
    FakeClipboard clipboard;
    std::unique_ptr<TEScreen> screen;
    std::filesystem::path logPath;
};
