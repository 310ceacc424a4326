// A folder of the fuzz process's own under the system's temporary folder,
// made once and removed at exit, for the harnesses whose code under test
// reads and writes files (Korvid.ini, the print folder, logs).
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class FuzzFolder {
public:
    explicit FuzzFolder(const std::string& name) {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("korvid_fuzz_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // Removes everything in the subfolder and makes it again, empty.
    void emptySubfolder(const std::string& name) const {
        std::error_code ec;
        std::filesystem::remove_all(path_ / name, ec);
        std::filesystem::create_directories(path_ / name, ec);
    }
    void write(const std::string& name, std::string_view bytes) const {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
};
