// What vxreplay and vxshot share besides the trace reader: reading the
// input (a file, or "-" for standard input) and the scratch folder the
// replay's aux ports work in, so that a replay prints nothing and touches
// neither the operator's Korvid.ini nor the print folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

inline bool readInput(const std::string& name, std::string& data) {
    if (name == "-") {
        data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    data = s.str();
    return true;
}

// A folder with an empty print/ in the system's temporary folder, removed
// with the object.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& prefix) {
        std::random_device rd;
        path = (std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(rd()))).string();
        std::error_code ec;
        std::filesystem::create_directories(path + "/print", ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path;
};
