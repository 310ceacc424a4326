// Finding the owner of a peer's socket in Linux's TCP table: the parser on
// a table as the kernel prints it (a fixture written on a little-endian
// machine), and the system's own PeerIdentity on real loopback sessions.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/PeerIdentity.h"
#include "platform/posix/ProcNetTcp.h"

#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

using procnet::Address;

// Parses an address used by a test and fails that test on text parseAddress rejects, returning the
// zeroed value then.
Address address(const std::string& text) {
    Address a{};
    EXPECT_TRUE(procnet::parseAddress(text, a)) << text;
    return a;
}

// 127.0.0.1 port 5555 is Korvid's (uid 0); the program at port 40000 runs
// as uid 65534. Another socket of port 40000, to another server, comes
// first and belongs to uid 1000.
const char* const kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:15B3 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 41001 1 "
    "0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:9C40 0200007F:15B3 01 00000000:00000000 00:00000000 00000000  1000        0 41002 1 "
    "0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:15B3 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 41003 1 "
    "0000000000000000 20 4 30 10 -1\n"
    "   3: 0100007F:9C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 65534        0 41004 1 "
    "0000000000000000 20 4 31 10 -1\n";

// An IPv4 program seen through an IPv6 socket (::ffff:127.0.0.1, uid 1000),
// and an IPv6 one on ::1 (uid 1001).
const char* const kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue "
    "tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:9C41 0000000000000000FFFF00000100007F:15B3 01 "
    "00000000:00000000 00:00000000 00000000  1000        0 51001 1 0000000000000000 20 4 30 10 -1\n"
    "   1: 00000000000000000000000001000000:A000 00000000000000000000000001000000:15B3 01 "
    "00000000:00000000 00:00000000 00000000  1001        0 51002 1 0000000000000000 20 4 30 10 -1\n";

TEST(ProcNetTcp, ALineGivesBothEndsStateAndOwner) {
    procnet::TcpEntry e;
    ASSERT_TRUE(procnet::parseTcpLine(
        "   3: 0100007F:9C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 65534        0 41004 1",
        true, e));
    EXPECT_EQ(e.local, address("127.0.0.1"));
    EXPECT_EQ(e.localPort, 40000);
    EXPECT_EQ(e.remote, address("::ffff:127.0.0.1"));
    EXPECT_EQ(e.remotePort, 5555);
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.uid, 65534u);
    // The words are read in the machine's byte order.
    ASSERT_TRUE(procnet::parseTcpLine(
        "   3: 0100007F:9C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 65534        0 41004 1",
        false, e));
    EXPECT_EQ(e.local, address("1.0.0.127"));
}

// Each line breaks one rule: a header, an empty line, too few fields, a non-hex digit, a
// five-digit port, a nine-digit address, a uid that is no number, and a slot that is no number.
TEST(ProcNetTcp, LinesThatAreNoSocketAreSkipped) {
    for (const char* line : {
             "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
             "inode",
             "",
             "   3: 0100007F:9C40 0100007F:15B3 01 00000000:00000000 00:00000000",
             "   3: 0100007G:9C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 65534 0 1 1",
             "   3: 0100007F:19C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 65534 0 1 1",
             "   3: 00100007F:9C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 65534 0 1 1",
             "   3: 0100007F:9C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 nobody 0 1 1",
             "   x: 0100007F:9C40 0100007F:15B3 01 00000000:00000000 00:00000000 00000000 65534 0 1 1",
         }) {
        SCOPED_TRACE(line);
        procnet::TcpEntry e;
        EXPECT_FALSE(procnet::parseTcpLine(line, true, e));
    }
}

TEST(ProcNetTcp, TheOwnerIsFoundByBothEndsOfTheSession) {
    struct Case {
        const char* table;
        const char* peer;
        int peerPort;
        const char* local;  // nullptr: not compared
        int localPort;
        long uid;  // -1: not found
    };
    // Matching the peer end alone stops at row 1 of kTcp, owned by uid 1000; adding the local end
    // picks row 3, owned by 65534.
    const Case cases[] = {
        {kTcp, "127.0.0.1", 40000, "127.0.0.1", 5555, 65534},
        // Without our end the first socket of that port would answer.
        {kTcp, "127.0.0.1", 40000, nullptr, 0, 1000},
        {kTcp, "127.0.0.1", 40001, "127.0.0.1", 5555, -1},
        {kTcp, "127.0.0.2", 40000, "127.0.0.1", 5555, -1},
        {kTcp6, "127.0.0.1", 40001, "127.0.0.1", 5555, 1000},
        {kTcp6, "::1", 40960, "::1", 5555, 1001},
        {kTcp6, "::1", 40960, "::1", 5556, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + " " + std::to_string(c.peerPort));
        std::istringstream table(c.table);
        std::optional<Address> local;
        if (c.local) local = address(c.local);
        // true says the table's words are little-endian; local stays empty when the case gives no
        // local address.
        const auto uid = procnet::ownerOf(table, true, address(c.peer), c.peerPort, local, c.localPort);
        if (c.uid < 0)
            EXPECT_FALSE(uid.has_value());
        else
            EXPECT_EQ(uid, std::optional<unsigned long>(static_cast<unsigned long>(c.uid)));
    }
}

TEST(ProcNetTcp, AddressTexts) {
    Address a{};
    EXPECT_TRUE(procnet::parseAddress("127.0.0.1", a));
    EXPECT_EQ(a, address("::ffff:127.0.0.1"));
    EXPECT_TRUE(procnet::parseAddress("::1", a));
    EXPECT_EQ(a[15], 1);
    for (const char* text : {"", "localhost", "127.0.0.256", "1::2::3"})
        EXPECT_FALSE(procnet::parseAddress(text, a));
}

#ifdef __linux__
// A loopback session in this process whose client socket is made with the
// given file-system uid: the kernel gives the socket that owner.
struct Session {
    // Builds server, client and accepted sockets; any failing step returns early, leaving the
    // fields that up() checks unset.
    explicit Session(uid_t clientOwner) {
        server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(server, 1) != 0 ||
            ::getsockname(server, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        serverPort = ntohs(at.sin_port);
        // setfsuid returns the previous file-system uid, which is restored right after, so only
        // the client socket is made with clientOwner.
        const uid_t was = static_cast<uid_t>(::setfsuid(clientOwner));
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::setfsuid(was);
        if (::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return;
        accepted = ::accept(server, nullptr, nullptr);
        sockaddr_in mine{};
        size = sizeof mine;
        // The client's port is the peer port that ownerOf looks up.
        if (::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &size) == 0)
            clientPort = ntohs(mine.sin_port);
    }
    ~Session() {
        // Descriptors still at -1 were never opened and are skipped.
        for (int fd : {accepted, client, server})
            if (fd >= 0) ::close(fd);
    }
    // True only when accept succeeded and the client's port is known.
    bool up() const { return accepted >= 0 && clientPort > 0; }
    int server = -1, client = -1, accepted = -1;
    int serverPort = 0, clientPort = 0;
};

TEST(SystemPeerIdentity, TheOwnerOfALoopbackProgramsSocket) {
    PeerIdentity& peers = systemPeerIdentity();
    // thisUser is expected as "uid " followed by the effective uid.
    const std::string me = "uid " + std::to_string(::geteuid());
    EXPECT_EQ(peers.thisUser(), me);
    {
        Session s(::geteuid());
        ASSERT_TRUE(s.up());
        const PeerIdentity::Owner owner = peers.ownerOf(
            {"127.0.0.1", s.clientPort, "127.0.0.1", s.serverPort});
        EXPECT_EQ(owner.verdict, PeerIdentity::Verdict::SameUser);
        EXPECT_EQ(owner.user, me);
        // No socket has that end: the owner is unknown, not the operator.
        const PeerIdentity::Owner none = peers.ownerOf(
            {"127.0.0.1", s.clientPort, "127.0.0.1", s.serverPort + 1});
        EXPECT_EQ(none.verdict, PeerIdentity::Verdict::Unknown);
        EXPECT_FALSE(none.reason.empty());
    }
    // setfsuid to another uid works only as root, so otherwise the other-user half is skipped
    // after the first half has run.
    if (::geteuid() != 0) GTEST_SKIP() << "a socket of another user needs root to make (setfsuid)";
    Session other(65534);
    ASSERT_TRUE(other.up());
    const PeerIdentity::Owner owner = peers.ownerOf(
        {"127.0.0.1", other.clientPort, "127.0.0.1", other.serverPort});
    EXPECT_EQ(owner.verdict, PeerIdentity::Verdict::OtherUser);
    EXPECT_EQ(owner.user, "uid 65534");
}
#endif

}  // namespace
#endif  // _WIN32
