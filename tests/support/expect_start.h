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
    EXPECT_FALSE(start.wide) << "a path the ANSI service takes went to the wide one";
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

// The start request `start` went to ShellExecuteW with no window, the default
// verb, SW_SHOWNORMAL, and exactly these file, parameters and working folder
// (UTF-8; nullptr: none given).
inline void ExpectWideShellRequest(const StartRequest& start, const std::string& file, const char* parameters,
                                   const char* directory)
{
    EXPECT_EQ(StartRequest::Service::Shell, start.service);
    EXPECT_TRUE(start.wide);
    EXPECT_FALSE(start.windowGiven);
    EXPECT_FALSE(start.verbGiven);
    EXPECT_EQ(file, start.file);
    EXPECT_EQ(parameters != nullptr, start.parametersGiven);
    EXPECT_EQ(parameters != nullptr ? parameters : "", start.parameters);
    EXPECT_EQ(directory != nullptr, start.directoryGiven);
    EXPECT_EQ(directory != nullptr ? directory : "", start.directory);
    EXPECT_EQ(SW_SHOWNORMAL, start.showCommand);
}

// The one start request of the run, through ShellExecuteW.
inline void ExpectWideShellStart(const FakeWindows& windows, const std::string& file, const std::string& parameters,
                                 const char* directory)
{
    ASSERT_EQ(1u, windows.starts.size());
    ExpectWideShellRequest(windows.starts[0], file, parameters.c_str(), directory);
}

// The start request `start` went to CreateProcessW as WinExec starts a command
// line: this command line (UTF-8) alone, no application name, no handles
// inherited, no flags, the launcher's environment and current folder,
// SW_SHOWNORMAL.
inline void ExpectProcessRequest(const StartRequest& start, const std::string& commandLine)
{
    EXPECT_EQ(StartRequest::Service::Process, start.service);
    EXPECT_EQ(commandLine, start.file);
    EXPECT_FALSE(start.applicationNameGiven);
    EXPECT_FALSE(start.inheritsHandles);
    EXPECT_EQ(0u, start.creationFlags);
    EXPECT_FALSE(start.environmentGiven);
    EXPECT_FALSE(start.directoryGiven);
    EXPECT_EQ(SW_SHOWNORMAL, start.showCommand);
}

// The one start request of the run, through CreateProcessW, whose handles were closed.
inline void ExpectProcessStart(const FakeWindows& windows, const std::string& commandLine)
{
    ASSERT_EQ(1u, windows.starts.size());
    ExpectProcessRequest(windows.starts[0], commandLine);
    EXPECT_EQ(0, windows.openProcessHandles) << "process or thread handle left open";
}
