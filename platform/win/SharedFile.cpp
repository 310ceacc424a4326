// SharedFile on Windows: CreateFile handles that are not inheritable, readers
// that share read, write and delete access (so that MoveFileEx can replace
// the file under them), and short waits while another program holds the
// file in a way that excludes us: the moment of its swap, or a reader of
// its own that shares less. Windows has no named pipes among its files;
// a folder in a file's place is refused before anything is opened.
#include "platform/SharedFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kAttempts = 500;  // 5 s in steps of 10 ms
constexpr DWORD kStepMs = 10;

bool momentary(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool notThere(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_DIRECTORY;
}

// Opens an existing file, waiting out momentary refusals. A handle made with
// no security attributes is not inherited by programs started later.
HANDLE openExisting(const std::string& path, DWORD access) {
    for (int attempt = 0;; ++attempt) {
        HANDLE h = ::CreateFileA(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        const DWORD error = ::GetLastError();
        if (!momentary(error) || attempt + 1 >= kAttempts) {
            ::SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        ::Sleep(kStepMs);
    }
}

bool writeAll(HANDLE h, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(h, content.data() + done, chunk, &n, nullptr) || n != chunk) return false;
        done += n;
    }
    return true;
}

// Writes the content into the file itself, which so keeps its security,
// attributes and every name it has: the new bytes first, then the end of
// the file.
bool writeInPlace(const std::string& path, const std::string& content) {
    HANDLE h = openExisting(path, GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = writeAll(h, content) && ::SetEndOfFile(h);
    ok = ::CloseHandle(h) && ok;
    return ok;
}

// True when the file has further names (hard links) that a rename would
// part from it.
bool hasFurtherNames(const std::string& path) {
    HANDLE h = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool linked = ::GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    ::CloseHandle(h);
    return linked;
}

// False when this user may not remove the file, so may not replace it by a
// rename either (another user's file in a shared folder).
bool mayReplace(const std::string& path) {
    HANDLE h = ::CreateFileA(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return true;
    }
    return ::GetLastError() != ERROR_ACCESS_DENIED;
}

}  // namespace

SharedRead readSharedFile(const std::string& path, std::string& content, int* errorNumber) {
    content.clear();
    if (errorNumber) *errorNumber = 0;
    const auto failed = [errorNumber](SharedRead result) {
        if (errorNumber) *errorNumber = static_cast<int>(::GetLastError());
        return result;
    };
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed(notThere(::GetLastError()) ? SharedRead::Missing : SharedRead::Failed);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::SetLastError(ERROR_DIRECTORY);
        return failed(SharedRead::Failed);
    }
    HANDLE h = openExisting(path, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE)
        return failed(notThere(::GetLastError()) ? SharedRead::Missing : SharedRead::Failed);
    char chunk[65536];
    bool ok = true;
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
            ok = false;
            break;
        }
        if (n == 0) break;
        content.append(chunk, n);
    }
    const DWORD readError = ::GetLastError();
    ::CloseHandle(h);
    if (!ok) {
        content.clear();
        ::SetLastError(readError);
        return failed(SharedRead::Failed);
    }
    return SharedRead::Read;
}

bool sharedFileWritable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return false;
    HANDLE h = openExisting(path, GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

bool replaceSharedFile(const std::string& path, const std::string& temporaryPath,
                       const std::string& content) {
    const DWORD existing = ::GetFileAttributesA(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (existing != INVALID_FILE_ATTRIBUTES && (hasFurtherNames(path) || !mayReplace(path)))
        return writeInPlace(path, content);
    // The new file keeps the old one's hidden, system and archive marks.
    DWORD attributes = existing;
    attributes = attributes == INVALID_FILE_ATTRIBUTES
                     ? 0
                     : attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    HANDLE h = ::CreateFileA(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder we may not make files in: the file itself may be ours.
        return existing != INVALID_FILE_ATTRIBUTES && writeInPlace(path, content);
    }
    bool ok = writeAll(h, content);
    ok = ::CloseHandle(h) && ok;
    // A reader of another program that does not share delete access keeps
    // the rename from happening until it closes the file.
    for (int attempt = 0; ok; ++attempt) {
        if (::MoveFileExA(temporaryPath.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        if (!momentary(::GetLastError()) || attempt + 1 >= kAttempts) break;
        ::Sleep(kStepMs);
    }
    ::DeleteFileA(temporaryPath.c_str());
    return false;
}

bool makeSharedFolder(const std::string& path) {
    // The folder's own permissions, inherited from its parent, decide who
    // may use it (the installer sets up the base folder).
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::FILE* openRegularFile(const std::string& path, const char* mode) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}
