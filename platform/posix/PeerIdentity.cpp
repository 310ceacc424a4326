// PeerIdentity on POSIX: on Linux the peer's socket is looked up in
// /proc/net/tcp and /proc/net/tcp6 and its uid compared with this process's
// effective uid (the uid the kernel gives the sockets this process makes).
// Other systems have no such table here: every peer is Unknown.
#include "platform/PeerIdentity.h"

#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/posix/ProcNetTcp.h"

namespace {

class PosixPeerIdentity final : public PeerIdentity {
public:
    Owner ownerOf(const Ends& ends) override {
        Owner owner;
#ifdef __linux__
        procnet::Address peer{};
        if (!procnet::parseAddress(ends.peerAddress, peer)) {
            owner.reason = "the peer's address \"" + ends.peerAddress + "\" is not an address";
            return owner;
        }
        std::optional<procnet::Address> local;
        procnet::Address ours{};
        if (!ends.localAddress.empty() && procnet::parseAddress(ends.localAddress, ours)) local = ours;
        for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            std::ifstream table(path);
            if (!table) continue;
            const std::optional<unsigned long> uid = procnet::ownerOf(
                table, procnet::hostIsLittleEndian(), peer, ends.peerPort, local, ends.localPort);
            if (!uid) continue;
            owner.user = "uid " + std::to_string(*uid);
            owner.verdict = *uid == static_cast<unsigned long>(::geteuid()) ? Verdict::SameUser
                                                                            : Verdict::OtherUser;
            return owner;
        }
        owner.reason = "no socket of this machine has that end";
#else
        (void)ends;
        owner.reason = "this system does not tell who owns a socket";
#endif
        return owner;
    }

    std::string thisUser() override { return "uid " + std::to_string(::geteuid()); }
};

}  // namespace

PeerIdentity& systemPeerIdentity() {
    static PosixPeerIdentity identity;
    return identity;
}
