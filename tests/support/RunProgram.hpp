/*
 * Starts a program with posix_spawn and no shell, sending its standard output and error into two
 * files in the temporary folder. It waits for the program to end, reads both files back into a
 * ProgramResult and deletes them.
 */
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The parent's environment, handed to the child unchanged.
extern char** environ;

namespace tessivor::test {

struct ProgramResult {
    // Stays -1 when the spawn fails or the child does not exit normally, for example when a signal
    // kills it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program of build/bin with the given arguments (no shell involved)
// and collects its exit code and both output streams.
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args) {
#ifdef TESSIVOR_BIN_DIR
    const std::filesystem::path exe = std::filesystem::path(TESSIVOR_BIN_DIR) / program;
#else
    const std::filesystem::path exe = program;
#endif
    const auto base = std::filesystem::temp_directory_path() / ("tessivor-run-" + std::to_string(::getpid()));
    const std::string outFile = base.string() + ".out", errFile = base.string() + ".err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens descriptors 1 and 2 itself before the program starts, truncating any earlier
    // file; the parent's own streams stay as they are.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argvStore{exe.string()};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argvStore's strings, so argvStore must outlive the spawn; the list ends
    // with a null pointer, as exec requires.
    for (std::string& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    ProgramResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    auto slurp = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        // A file that was never made, as when the spawn failed, reads as an empty string.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    result.out = slurp(outFile);
    result.err = slurp(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}

} // namespace tessivor::test
