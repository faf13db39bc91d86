#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

using tessivor::test::runProgram;

TEST(CliBasics, VersionHelpAndUsage) {
    const auto version = runProgram("tessivor-cli", {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tessivor-cli 1.010\n");

    const auto help = runProgram("tessivor-cli", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: tessivor-cli"), std::string::npos);

    EXPECT_EQ(runProgram("tessivor-cli", {}).exitCode, 2);
    EXPECT_EQ(runProgram("tessivor-cli", {"no-such-command"}).exitCode, 2);
    EXPECT_EQ(runProgram("tessivor-cli", {"strings", "--bogus"}).exitCode, 2);
}

TEST(CliStrings, TemplateLinesAndLanguageFile) {
    const auto plain = runProgram("tessivor-cli", {"strings"});
    ASSERT_EQ(plain.exitCode, 0);
    // Rows with a trailing blank are delimited by pilcrows; plain rows are not.
    EXPECT_NE(plain.out.find("STR9 = \xC2\xB6None Configuration Opened \xC2\xB6\n"), std::string::npos);
    EXPECT_NE(plain.out.find("STR18 = Error! Project not Valid\n"), std::string::npos);
    // Rows that hold a single blank are not listed, nor the fixed rows.
    EXPECT_EQ(plain.out.find("STR6 ="), std::string::npos);
    EXPECT_EQ(plain.out.find("STR5105 ="), std::string::npos);

    const auto all = runProgram("tessivor-cli", {"strings", "--all"});
    EXPECT_NE(all.out.find("STR5105 = IP Address 1\n"), std::string::npos);
    // The texts the original table leaves untranslatable have rows above
    // it: the fixed rows' twins and the texts it lacks (dialog buttons, the
    // About box, list items, file and build errors), listed by both.
    for (const auto* out : {&plain.out, &all.out}) {
        EXPECT_NE(out->find("\nSTR6005 = IP Address 1\n"), std::string::npos);
        EXPECT_NE(out->find("\nSTR6202 = Yes\n"), std::string::npos);
        EXPECT_NE(out->find("\nSTR6222 = \xC2\xB6Software Code : \xC2\xB6\n"), std::string::npos);
        EXPECT_NE(out->find("\nSTR6300 = \xC2\xB6Only Ethernet Cable \xC2\xB6\n"), std::string::npos);
        EXPECT_NE(out->find("\nSTR6361 = %1 is not well-formed XML: %2 at line %3, column %4\n"), std::string::npos);
    }
    // A row the windows use is listed even when its text is one blank.
    EXPECT_NE(all.out.find("STR5102 = \xC2\xB6 \xC2\xB6\n"), std::string::npos);

    tessivor::test::TempDir dir;
    // Windows-1252 file: 0xB6 is the pilcrow.
    tessivor::test::writeFile(dir / "Italiano.lng",
                              "STR18 = Errore! Progetto non valido\r\nSTR16 = \xB6 Apri \xB6\r\n");
    const auto italian = runProgram("tessivor-cli", {"strings", "--language", (dir / "Italiano.lng").string()});
    EXPECT_EQ(italian.exitCode, 0);
    EXPECT_NE(italian.out.find("STR18 = Errore! Progetto non valido\n"), std::string::npos);
    EXPECT_NE(italian.out.find("STR16 = \xC2\xB6 Apri \xC2\xB6\n"), std::string::npos);

    const auto missing = runProgram("tessivor-cli", {"strings", "--language", (dir / "none.lng").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.rfind("error: ", 0), 0u);
}

TEST(CliStrings, OutputIsAUtf8LanguageFileThatReadsBackUnchanged) {
    const auto plain = runProgram("tessivor-cli", {"strings"});
    ASSERT_EQ(plain.exitCode, 0);
    // A UTF-8 byte-order mark first, so that every reader takes it as UTF-8.
    EXPECT_EQ(plain.out.rfind("\xEF\xBB\xBFSTR0 = ", 0), 0u);

    // The file a translator makes as the README says, with and without the
    // mark (an editor may drop it), reads back with its pilcrows intact.
    tessivor::test::TempDir dir;
    for (const bool keepMark : {true, false}) {
        const std::string bytes = keepMark ? plain.out : plain.out.substr(3);
        tessivor::test::writeFile(dir / "Copy.lng", bytes);
        const auto again = runProgram("tessivor-cli", {"strings", "--language", (dir / "Copy.lng").string()});
        EXPECT_EQ(again.out, plain.out) << (keepMark ? "with" : "without") << " byte-order mark";
    }
}
