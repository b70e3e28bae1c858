// Assertions on the one start request a run makes.
#pragma once

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

// The command string every program started through the shell receives, up to
// the drive root: a test appends the drive and "\\}".
const std::string kCommandHead = "-runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {";

// Started through the shell with no window, the default verb, SW_SHOWNORMAL,
// and exactly these file, parameters and working folder (nullptr: none given).
inline void ExpectShellStart(const FakeWindows& windows, const std::string& file, const std::string& parameters,
                             const char* directory)
{
    ASSERT_EQ(1u, windows.starts.size());
    const StartRequest& start = windows.starts[0];
    EXPECT_EQ(StartRequest::Service::Shell, start.service);
    EXPECT_FALSE(start.windowGiven);
    EXPECT_FALSE(start.verbGiven);
    EXPECT_EQ(file, start.file);
    EXPECT_TRUE(start.parametersGiven);
    EXPECT_EQ(parameters, start.parameters);
    EXPECT_EQ(directory != nullptr, start.directoryGiven);
    EXPECT_EQ(directory != nullptr ? directory : "", start.directory);
    EXPECT_EQ(SW_SHOWNORMAL, start.showCommand);
}

// Started as exactly this command line with SW_SHOWNORMAL.
inline void ExpectCommandLineStart(const FakeWindows& windows, const std::string& commandLine)
{
    ASSERT_EQ(1u, windows.starts.size());
    const StartRequest& start = windows.starts[0];
    EXPECT_EQ(StartRequest::Service::CommandLine, start.service);
    EXPECT_EQ(commandLine, start.file);
    EXPECT_EQ(SW_SHOWNORMAL, start.showCommand);
}
