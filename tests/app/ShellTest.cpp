// Starting programs for the host: the shell's result numbers.
#include <gtest/gtest.h>

#include "platform/qt/QtShell.h"

TEST(ShellTest, TheShellAnswersWithTheShellsNumbers) {
    QtShell shell;
    EXPECT_EQ(shell.open("/no/such/folder/korvid", ""), Shell::PathNotFound);
    EXPECT_EQ(shell.open("/tmp/no-such-program-korvid", ""), Shell::FileNotFound);
    EXPECT_EQ(shell.open("no-such-program-korvid", "-x"), Shell::FileNotFound);
    EXPECT_GT(shell.open("true", "a b"), 32);
}
