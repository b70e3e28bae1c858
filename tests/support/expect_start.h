// Assertions on the one start request a run makes.
#pragma once

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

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
