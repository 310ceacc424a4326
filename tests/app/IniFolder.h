// IniFolder: a folder of its own for one test, with a Korvid.ini to write
// before and read after; removed with the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class IniFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("korvid_ini_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ini = (dir / "Korvid.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void given(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
    std::string text() const {
        std::ifstream in(ini, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir;
    std::string ini;
};
