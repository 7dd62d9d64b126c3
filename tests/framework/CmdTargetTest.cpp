/*
 * Binds a counting handler to command 100 and checks which commands are reported as handled.
 */
#include "framework/CmdTarget.h"

#include <gtest/gtest.h>

TEST(CmdTarget, RunsTheBoundHandlerAndReportsUnhandledCommands) {
    CCmdTarget target;
    int runs = 0;
    target.OnCommand(100, [&] { ++runs; });
    EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr));
    EXPECT_FALSE(target.OnCmdMsg(101, CN_COMMAND, nullptr));
    // A query reports that a handler exists without running it, so runs stays at 1.
    EXPECT_TRUE(target.OnCmdMsg(100, CN_QUERY_HANDLER, nullptr));
    EXPECT_EQ(runs, 1);
}
