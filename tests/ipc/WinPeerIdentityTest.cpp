// The Windows socket table as the IPC link's peer check reads it: a loopback
// session made in this process belongs to this process's user, and an end
// that no socket has is unknown.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "platform/PeerIdentity.h"

namespace {

// A listening socket, a client connected to it and the accepted end, all on
// 127.0.0.1.
struct LoopbackSession {
    LoopbackSession() {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        if (!started) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(server, 1) != 0)
            return;
        serverPort = portOf(server);
        address.sin_port = htons(static_cast<u_short>(serverPort));
        client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        clientPort = portOf(client);
        accepted = accept(server, nullptr, nullptr);
    }
    ~LoopbackSession() {
        for (SOCKET s : {accepted, client, server})
            if (s != INVALID_SOCKET) closesocket(s);
        if (started) WSACleanup();
    }
    static int portOf(SOCKET s) {
        sockaddr_in bound{};
        int size = sizeof bound;
        if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return 0;
        return ntohs(bound.sin_port);
    }
    bool up() const { return accepted != INVALID_SOCKET && clientPort > 0; }

    bool started = false;
    SOCKET server = INVALID_SOCKET, client = INVALID_SOCKET, accepted = INVALID_SOCKET;
    int serverPort = 0, clientPort = 0;
};

// Wine's TCP table names no owning process (every entry has process 0).
bool underWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(SystemPeerIdentity, TheOwnerOfALoopbackProgramsSocket) {
    LoopbackSession s;
    ASSERT_TRUE(s.up());
    PeerIdentity& peers = systemPeerIdentity();
    const std::string me = peers.thisUser();
    EXPECT_FALSE(me.empty());
    const PeerIdentity::Owner owner = peers.ownerOf({"127.0.0.1", s.clientPort, "127.0.0.1", s.serverPort});
    if (underWine()) {
        // Without an owning process the check cannot vouch for anyone: it
        // refuses, never serves.
        EXPECT_EQ(owner.verdict, PeerIdentity::Verdict::Unknown);
    } else {
        EXPECT_EQ(owner.verdict, PeerIdentity::Verdict::SameUser) << owner.reason;
        EXPECT_EQ(owner.user, me);
    }
    // No socket has that end: the owner is unknown, not the operator.
    const PeerIdentity::Owner none = peers.ownerOf(
        {"127.0.0.1", s.clientPort, "127.0.0.1", s.serverPort + 1});
    EXPECT_EQ(none.verdict, PeerIdentity::Verdict::Unknown);
    EXPECT_FALSE(none.reason.empty());
}

}  // namespace
#endif  // _WIN32
