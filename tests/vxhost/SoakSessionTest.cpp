// vxhost's soak session against the real VX+ engine: every read-back check
// passes whatever the garbage and cut commands before it did, and the
// session does send every kind of step.
#include <gtest/gtest.h>

#include <memory>

#include "SoakSession.h"
#include "protocol/Harness.h"

namespace {

TEST(SoakSession, ChecksPassAgainstTheEngineWhateverCameBefore) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        // One engine for all the sessions, as Korvid keeps its engine (mode,
        // macros, screen) when it reconnects after a dropped line.
        Harness h;
        vxhost::SoakStats stats;
        uint32_t sessionSeed = seed;
        auto session = std::make_unique<vxhost::SoakSession>(sessionSeed, stats);
        h.feed(session->start());
        session->receive(h.sent());
        for (int tick = 0; tick < 3000; ++tick) {
            h.feed(session->tick());
            session->receive(h.sent());
            if (session->takeDropRequest()) {
                session = std::make_unique<vxhost::SoakSession>(++sessionSeed, stats);
                h.feed(session->start());
                session->receive(h.sent());
            }
        }
        EXPECT_EQ(stats.checksFailed, 0) << "seed " << seed << ": " << session->lastFailure();
        EXPECT_GT(stats.checksPassed, 100) << seed;
        EXPECT_GT(stats.screens, 100) << seed;
        EXPECT_GT(stats.garbage, 100) << seed;
        EXPECT_GT(stats.cuts, 100) << seed;
        EXPECT_GT(stats.drops, 0) << seed;
    }
}

TEST(SoakSession, AnUnansweredCheckFailsAfterItsTicks) {
    vxhost::SoakStats stats;
    vxhost::SoakSession session(7, stats);
    (void)session.start();
    for (int tick = 0; tick < vxhost::SoakSession::kCheckTicks; ++tick) (void)session.tick();
    EXPECT_EQ(stats.checksFailed, 1);
    EXPECT_TRUE(session.checkPending());  // the next check is under way
}

}  // namespace
