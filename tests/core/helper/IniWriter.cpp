// ini_writer <file> <prefix> <count>: writes [shared] <prefix>0 .. <prefix>
// <count-1> (each key's value is its number) one write at a time, as one of
// several programs sharing a settings file. After each write it reads the
// key back, and now and then checks that none of its earlier keys was lost.
// Exit code 0 when every write held, 1 on bad arguments, 2 on a failed
// write, 3 on a lost or wrong key.
// ini_writer --hold <file>: does nothing until <file> exists (at most a
// minute, then exit code 4), as a program that runs on while the tests
// write; exit code 0.
#include "core/IniFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--hold") {
        for (int i = 0; i < 6000; ++i) {
            std::error_code ec;
            if (std::filesystem::exists(argv[2], ec)) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 4;
    }
    if (argc != 4) return 1;
    IniFile ini(argv[1]);
    const std::string prefix = argv[2];
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        const std::string key = prefix + std::to_string(i);
        if (!ini.writeInteger("shared", key, i)) {
            std::fprintf(stderr, "write of %s failed\n", key.c_str());
            return 2;
        }
        if (ini.readInteger("shared", key, -1) != i) {
            std::fprintf(stderr, "%s does not read back\n", key.c_str());
            return 3;
        }
        if (i % 25 == 24) {
            for (int j = 0; j <= i; ++j) {
                if (ini.readInteger("shared", prefix + std::to_string(j), -1) != j) {
                    std::fprintf(stderr, "%s%d was lost\n", prefix.c_str(), j);
                    return 3;
                }
            }
        }
    }
    return 0;
}
