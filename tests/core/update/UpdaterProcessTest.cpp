// The updater as the update dialog follows it: started in a session of its
// own, its output in a log, its end and its last message seen without
// waiting, and never killed by the configurator. Stand-in updaters are
// small shell scripts.
#include "update/UpdaterProcess.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace tessivor::update;
using namespace std::chrono_literals;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

fs::path standIn(const TempDir& dir, const std::string& body) {
    const fs::path script = dir / "Ethernet_Update";
    writeFile(script, "#!/bin/sh\n" + body);
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

UpdaterResult waitFor(UpdaterProcess& p) {
    for (int i = 0; i < 1000 && !p.poll(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(p.poll());
    return p.poll().value_or(UpdaterResult{});
}

// The session a process belongs to (field 6 of /proc/PID/stat).
long sessionOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string state;
    long ppid = 0, pgrp = 0, session = -1;
    rest >> state >> ppid >> pgrp >> session;
    return session;
}

TEST(UpdaterProcess, ResultAndLastMessage) {
    struct Case {
        std::string body;
        bool success;
        std::string message;
    };
    const Case cases[] = {
        {"echo operation 1\necho 'update complete: 1 operation'\nexit 0\n", true, "update complete: 1 operation"},
        {"echo 'update failed'\necho 'error: the device at 127.0.0.1 does not answer' >&2\nexit 1\n", false,
         "the device at 127.0.0.1 does not answer"},
        {"exit 3\n", false, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        LaunchFailure failure;
        auto p = UpdaterProcess::start(standIn(dir, c.body), {"job.xml"}, dir / kUpdaterLogName, failure);
        ASSERT_TRUE(p) << failure.reason;
        const UpdaterResult r = waitFor(*p);
        EXPECT_EQ(r.success, c.success) << c.body;
        EXPECT_EQ(r.message, c.message) << c.body;
        EXPECT_EQ(r.exitCode, c.success ? 0 : c.message.empty() ? 3 : 1);
    }
}

TEST(UpdaterProcess, RunsOnItsOwnAndSaysWhenItsWindowIsShown) {
    TempDir dir;
    writeFile(dir / "go", "");
    LaunchFailure failure;
    // Shows its "window", then waits until the test lets it end.
    auto p = UpdaterProcess::start(
        standIn(dir, "echo progress window shown\nwhile [ -e go ]; do sleep 0.05; done\necho 'update complete'\n"), {},
        dir / kUpdaterLogName, failure);
    ASSERT_TRUE(p);
    for (int i = 0; i < 500 && !p->windowShown(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(p->windowShown());
    EXPECT_FALSE(p->poll());
    // A session of its own: a Ctrl-C in the configurator's terminal, or its
    // end, does not reach the transfer.
    EXPECT_NE(sessionOf(p->pid()), sessionOf(::getpid()));
    EXPECT_EQ(sessionOf(p->pid()), p->pid());
    // Dropping the object (closing the dialog or the configurator) leaves
    // the updater running.
    const pid_t pid = p->pid();
    auto kept = std::move(p);
    kept.reset();
    EXPECT_EQ(::kill(pid, 0), 0);
    fs::remove(dir / "go");
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
}

TEST(UpdaterProcess, ProgramsThatCannotRunAreToldApart) {
    TempDir dir;
    LaunchFailure failure;
    EXPECT_FALSE(UpdaterProcess::start(dir / "Ethernet_Update", {}, dir / "log", failure));
    EXPECT_TRUE(failure.notFound);
    writeFile(dir / "Ethernet_Update", "#!/bin/sh\n");
    EXPECT_FALSE(UpdaterProcess::start(dir / "Ethernet_Update", {}, dir / "log", failure));
    EXPECT_FALSE(failure.notFound);
    EXPECT_EQ(failure.reason, "it is not an executable file");
    writeFile(dir / "Ethernet_Update", "#!/nonexistent/interpreter\n");
    fs::permissions(dir / "Ethernet_Update", fs::perms::owner_all);
    EXPECT_FALSE(UpdaterProcess::start(dir / "Ethernet_Update", {}, dir / "log", failure));
    EXPECT_FALSE(failure.notFound);
    EXPECT_FALSE(failure.reason.empty());
}

} // namespace
