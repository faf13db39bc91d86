// The bash completions the programs write from their declared options,
// loaded into bash and asked as bash-completion asks them.
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

struct Completion {
    const char* program;
    std::vector<std::string> completionArgs; // what makes the program write its completion
    const char* function;
};

const Completion kTessivorCli{"tessivor-cli", {"completion", "bash"}, "_tessivor_cli"};
const Completion kUpdater{"Ethernet_Update", {"--bash-completion"}, "_Ethernet_Update"};
const Completion kSimulator{"tessivor-devsim", {"--bash-completion"}, "_tessivor_devsim"};

std::string shellWord(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The completions bash offers for the last of `words` (the program's name
// first), one per line, sorted; run in `cwd`.
std::string complete(const Completion& c, const std::vector<std::string>& words, const fs::path& cwd) {
    const auto written = runProgram(c.program, c.completionArgs);
    EXPECT_EQ(written.exitCode, 0) << written.err;
    writeFile(cwd / "completion.bash", written.out);
    std::string script = "cd " + shellWord(cwd.string()) + " && source ./completion.bash && COMP_WORDS=(";
    for (const std::string& w : words) script += shellWord(w) + " ";
    // The function's own status is no answer: bash ignores it too.
    script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) + " && { " + c.function +
              "; true; } && if ((${#COMPREPLY[@]})); then printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort; fi";
    writeFile(cwd / "ask.sh", script);
    FILE* pipe = ::popen(("bash " + shellWord((cwd / "ask.sh").string()) + " 2>&1").c_str(), "r");
    std::string out;
    char buf[256];
    while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
    if (pipe) {
        EXPECT_EQ(::pclose(pipe), 0) << out;
    }
    return out;
}

TEST(Completion, OffersCommandsOptionsValuesAndFolders) {
    TempDir dir;
    fs::create_directories(dir / "plant-a");
    writeFile(dir / "points.csv", "");
    const struct {
        const Completion& completion;
        std::vector<std::string> words;
        std::string offered;
    } cases[] = {
        {kTessivorCli, {"tessivor-cli", "bu"}, "build\n"},
        {kTessivorCli, {"tessivor-cli", "im"}, "import\nimport-ede\n"},
        {kTessivorCli, {"tessivor-cli", "build", "pl"}, "plant-a\n"}, // a folder, not the file
        {kTessivorCli, {"tessivor-cli", "export", "plant-a", ""}, "publish\nread\nsubscribe\nwrite\n"},
        {kTessivorCli, {"tessivor-cli", "export", "plant-a", "read", "poi"}, "points.csv\n"},
        {kTessivorCli, {"tessivor-cli", "export", "--del"}, "--delimiter\n"},
        {kTessivorCli, {"tessivor-cli", "export", "--delimiter", "s"}, "semicolon\n"},
        // An option's value is no argument: the table comes after the folder still.
        {kTessivorCli, {"tessivor-cli", "export", "--encoding", "utf-8", "plant-a", "w"}, "write\n"},
        {kTessivorCli, {"tessivor-cli", "inspect", "--j"}, "--json\n"},
        {kTessivorCli, {"tessivor-cli", "device-diff", "plant-a", "--device", "1"}, ""},
        {kUpdater, {"Ethernet_Update", "--c"}, "--console\n"},
        {kUpdater, {"Ethernet_Update", "poi"}, "points.csv\n"},
        {kSimulator, {"tessivor-devsim", "--variant", "m"}, "mstp\n"},
        {kSimulator, {"tessivor-devsim", "--state", "pl"}, "plant-a\n"},
        {kSimulator, {"tessivor-devsim", "--wr"}, "--wrong-read-back\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(complete(c.completion, c.words, dir.path()), c.offered);
    }
}

TEST(Completion, HiddenWordsStayOutOfTheOffer) {
    TempDir dir;
    EXPECT_EQ(complete(kTessivorCli, {"tessivor-cli", "comp"}, dir.path()), "");
    EXPECT_EQ(complete(kSimulator, {"tessivor-devsim", "--bash"}, dir.path()), "");
}

} // namespace
