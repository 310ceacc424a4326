// FakePeerIdentity: answers every look-up with the owner the test set, and
// keeps the ends it was asked about.
#pragma once

#include <string>
#include <vector>

#include "platform/PeerIdentity.h"

class FakePeerIdentity : public PeerIdentity {
public:
    Owner ownerOf(const Ends& ends) override {
        asked.push_back(ends);
        return owner;
    }
    std::string thisUser() override { return user; }

    Owner owner{Verdict::SameUser, "uid 1000", ""};
    std::string user = "uid 1000";
    std::vector<Ends> asked;
};
