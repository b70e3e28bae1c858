// After any run: every key the launcher opened was closed, never more than the
// application key and one entry key were open at once, and every heap block
// was released, with the process heap's serialization left on, and the
// handles of a started process were closed.
#pragma once

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

inline void ExpectTidy(const FakeWindows& windows)
{
    EXPECT_EQ(0, windows.openKeys) << "key handles left open";
    EXPECT_LE(windows.mostOpenKeys, 2) << "more than one entry key open at once";
    EXPECT_EQ(0, windows.badCloses) << "closed a handle that was not open";
    EXPECT_EQ(0, windows.liveBlocks) << "version-information block not released";
    EXPECT_EQ(0, windows.badFrees) << "freed a block that was not allocated";
    EXPECT_EQ(0, windows.unserializedHeapCalls) << "process heap used without serialization";
    EXPECT_EQ(0, windows.openProcessHandles) << "process or thread handle left open";
    EXPECT_EQ(0, windows.badHandleCloses) << "closed a handle that was not open";
}
