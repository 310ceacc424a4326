// PeerIdentity on Windows: the peer's TCP entry (GetExtendedTcpTable with
// the owning process) gives the process that made the peer's socket; the
// user of that process's token must be the user of this process. A process
// we may not look into belongs to someone else as far as the link is
// concerned: it is Unknown.
#ifdef _WIN32

#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
// Order matters: winsock2.h before windows.h, iphlpapi.h after both.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/PeerIdentity.h"

namespace {

// A token's user SID, copied; empty when the token cannot be read.
std::vector<unsigned char> tokenUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool ok = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!ok) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const DWORD length = GetLengthSid(sid);
    std::vector<unsigned char> copy(length);
    if (!CopySid(length, copy.data(), sid)) return {};
    return copy;
}

std::string sidText(std::vector<unsigned char>& sid) {
    char* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidA(reinterpret_cast<PSID>(sid.data()), &text))
        return "an unknown user";
    std::string result = text;
    LocalFree(text);
    return result;
}

// The table of one address family with owning processes; empty on failure.
std::vector<unsigned char> tcpTable(ULONG family) {
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE,
                                                 family, TCP_TABLE_OWNER_PID_ALL, 0);
        if (result == NO_ERROR) return buffer;
        if (result != ERROR_INSUFFICIENT_BUFFER) return {};
        buffer.resize(size + 1024);  // the table may grow before the next call
        size = static_cast<DWORD>(buffer.size());
    }
    return {};
}

u_short portOf(DWORD field) { return ntohs(static_cast<u_short>(field & 0xFFFF)); }

// The process whose socket has the peer's end (and ours at the other end);
// 0 when none.
DWORD owningProcess(const PeerIdentity::Ends& ends) {
    IN_ADDR peer4{}, local4{};
    const bool haveLocal4 = !ends.localAddress.empty() &&
                            InetPtonA(AF_INET, ends.localAddress.c_str(), &local4) == 1;
    if (InetPtonA(AF_INET, ends.peerAddress.c_str(), &peer4) == 1) {
        std::vector<unsigned char> buffer = tcpTable(AF_INET);
        if (buffer.empty()) return 0;
        const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID& row = table->table[i];
            if (row.dwLocalAddr != peer4.S_un.S_addr || portOf(row.dwLocalPort) != ends.peerPort) continue;
            if (haveLocal4 &&
                (row.dwRemoteAddr != local4.S_un.S_addr || portOf(row.dwRemotePort) != ends.localPort))
                continue;
            return row.dwOwningPid;
        }
        return 0;
    }
    IN6_ADDR peer6{}, local6{};
    if (InetPtonA(AF_INET6, ends.peerAddress.c_str(), &peer6) != 1) return 0;
    const bool haveLocal6 = !ends.localAddress.empty() &&
                            InetPtonA(AF_INET6, ends.localAddress.c_str(), &local6) == 1;
    std::vector<unsigned char> buffer = tcpTable(AF_INET6);
    if (buffer.empty()) return 0;
    const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
        if (std::memcmp(row.ucLocalAddr, &peer6, 16) != 0 || portOf(row.dwLocalPort) != ends.peerPort)
            continue;
        if (haveLocal6 &&
            (std::memcmp(row.ucRemoteAddr, &local6, 16) != 0 || portOf(row.dwRemotePort) != ends.localPort))
            continue;
        return row.dwOwningPid;
    }
    return 0;
}

class WinPeerIdentity final : public PeerIdentity {
public:
    Owner ownerOf(const Ends& ends) override {
        Owner owner;
        const DWORD pid = owningProcess(ends);
        if (pid == 0) {
            owner.reason = "no socket of this machine has that end";
            return owner;
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process) {
            owner.reason = "process " + std::to_string(pid) + " may not be looked into";
            return owner;
        }
        std::vector<unsigned char> theirs = tokenUser(process);
        CloseHandle(process);
        std::vector<unsigned char> ours = tokenUser(GetCurrentProcess());
        if (theirs.empty() || ours.empty()) {
            owner.reason = "the user of process " + std::to_string(pid) + " cannot be read";
            return owner;
        }
        owner.user = sidText(theirs) + " (process " + std::to_string(pid) + ")";
        owner.verdict = EqualSid(reinterpret_cast<PSID>(theirs.data()), reinterpret_cast<PSID>(ours.data()))
                            ? Verdict::SameUser
                            : Verdict::OtherUser;
        return owner;
    }

    std::string thisUser() override {
        std::vector<unsigned char> ours = tokenUser(GetCurrentProcess());
        return sidText(ours);
    }
};

}  // namespace

PeerIdentity& systemPeerIdentity() {
    static WinPeerIdentity identity;
    return identity;
}

#endif  // _WIN32
