// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the test ends; and whole-file helpers.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("korvid_test_" + std::to_string(stamp) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The line end of a file that IniFile creates: the system's own.
#ifdef _WIN32
inline const std::string kNewline = "\r\n";
#else
inline const std::string kNewline = "\n";
#endif

// The text with every "\n" written as a new file's line end.
inline std::string newFile(std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += kNewline.size())
        text.replace(at, 1, kNewline);
    return text;
}
