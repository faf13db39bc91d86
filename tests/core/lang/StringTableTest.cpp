#include "lang/StringTable.hpp"

#include "TempDir.hpp"

#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessivor::lang;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

TEST(LanguageLine, RulesOfOneLine) {
    struct Case {
        const char* line;
        int row; // -1: the line is ignored
        const char* text;
    };
    const Case cases[] = {
        {"STR12 = Information", 12, "Information"},
        {"   STR12 = Information   ", 12, "Information"},
        {"STR9 = \xC2\xB6None Configuration Opened \xC2\xB6", 9, "None Configuration Opened "},
        {"STR9 = \xC2\xB6  both ends  \xC2\xB6 trailing words", 9, "  both ends  "},
        {"STR20 = Text A /#/ note", 20, "Text A"},
        {"STR12 = a = b", 12, "a = b"},
        {"STR5 = \xC2\xB6", 5, ""},
        {"STR5 = \xC2\xB6\xC2\xB6", 5, ""},
        {"STR7 = x\xC2\xB6y", 7, "x"},
        {"STR0 = zero", 0, "zero"},
        {"STR5099 = last", 5099, "last"},
        {"STR12=x", 12, "x"},  // no separator before "="
        {"STR12:=x", 12, "x"}, // any separator is dropped
        {"STR 12 = x", 12, "x"},
        {"STR20 =", -1, ""}, // no text: row unchanged
        {"STR20 =    ", -1, ""},
        {"STR5 = /#/ note", -1, ""}, // only a comment
        {"STR5100 = x", -1, ""},
        {"STR5299 = x", -1, ""},
        {"STR5300 = x", -1, ""}, // spare: nothing above the table below 6000
        {"STR6000 = twin", 6000, "twin"},
        {"STR6599 = last", 6599, "last"},
        {"STR7399 = last", 7399, "last"},
        {"STR7400 = x", -1, ""},
        {"STR-1 = x", -1, ""},
        {"str20 = x", -1, ""},
        {"STR20 x", -1, ""},
        {"STRx = y", -1, ""},
        {"STR= y", -1, ""},
        {"; STR20 = comment line", -1, ""},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        const auto entry = parseLanguageLine(c.line);
        if (c.row < 0) {
            EXPECT_FALSE(entry.has_value()) << c.line;
        } else {
            ASSERT_TRUE(entry.has_value()) << c.line;
            EXPECT_EQ(entry->row, c.row) << c.line;
            EXPECT_EQ(entry->text, c.text) << c.line;
        }
    }
}

TEST(StringTable, BuiltinTextsAndFixedRows) {
    StringTable t;
    EXPECT_EQ(t.rowCount(), kRowCount);
    EXPECT_EQ(t.text(9), "None Configuration Opened ");
    EXPECT_EQ(t.text(6), " ");
    t.applyLanguageText("STR5105 = changed\nSTR18 = Fehler\n");
    EXPECT_EQ(t.text(5105), "IP Address 1"); // rows from 5100 keep their text
    EXPECT_EQ(t.text(18), "Fehler");
    t.resetToBuiltin();
    EXPECT_EQ(t.text(18), "Error! Project not Valid");
}

// Rows 5100 to 5299 keep their text, so the windows show each through a
// twin row above the table, which a language file translates.
TEST(StringTable, FixedRowsAreShownThroughTranslatableTwins) {
    StringTable t;
    EXPECT_EQ(fixedRowTwin(5105), 6005);
    EXPECT_EQ(t.text(6005), "IP Address 1");
    EXPECT_EQ(t.shown(5105), "IP Address 1");
    t.applyLanguageText("STR6005 = IP-Adresse 1\nSTR5105 = ignored\nSTR7399 = last\nSTR7400 = outside\n");
    EXPECT_EQ(t.text(5105), "IP Address 1");
    EXPECT_EQ(t.shown(5105), "IP-Adresse 1");
    EXPECT_EQ(t.shown(18), t.text(18));
    EXPECT_EQ(t.text(7399), "last");
    EXPECT_EQ(t.text(7400), "");
    t.resetToBuiltin();
    EXPECT_EQ(t.shown(5105), "IP Address 1");
    // Every row the original table leaves untranslatable has its twin,
    // and the template lists the twins with a note saying whose they are.
    for (int row = Max_Lang_Index; row < kSpecifiedRowCount; ++row) ASSERT_EQ(t.text(fixedRowTwin(row)), t.text(row));
    const std::string file = languageTemplate(t, false);
    EXPECT_NE(file.find("\nRows 6000 to 6199 are the texts of rows 5100 to 5299 in the windows: translate them "
                        "here.\nSTR6001 = "),
              std::string::npos);
    EXPECT_NE(file.find("\nSTR6005 = IP Address 1\n"), std::string::npos);
    EXPECT_NE(file.find("\nSTR6500 = "), std::string::npos);
}

TEST(StringTable, LineEndsAndLaterLinesWin) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        StringTable t;
        t.applyLanguageText(std::string("STR13 = one") + eol + "STR14 = two" + eol + "STR13 = three");
        EXPECT_EQ(t.text(13), "three") << "eol " << int(eol[0]);
        EXPECT_EQ(t.text(14), "two");
    }
}

TEST(StringTable, FileEncodings) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The same line "STR15 = ¶Nuova ¶" in each encoding the files come in.
    const Case cases[] = {
        {"cp1252", "STR15 = \xB6Nuova \xB6\r\n"},
        {"utf8", "STR15 = \xC2\xB6Nuova \xC2\xB6\r\n"}, // no byte-order mark
        {"utf8bom", "\xEF\xBB\xBFSTR15 = \xC2\xB6Nuova \xC2\xB6\r\n"},
        {"utf16le", std::string("\xFF\xFE", 2) +
                        [] {
                            std::string s;
                            for (char16_t c : std::u16string(u"STR15 = \u00B6Nuova \u00B6\r\n")) {
                                s += static_cast<char>(c & 0xFF);
                                s += static_cast<char>(c >> 8);
                            }
                            return s;
                        }()},
        {"utf16be", std::string("\xFE\xFF", 2) +
                        [] {
                            std::string s;
                            for (char16_t c : std::u16string(u"STR15 = \u00B6Nuova \u00B6\r\n")) {
                                s += static_cast<char>(c >> 8);
                                s += static_cast<char>(c & 0xFF);
                            }
                            return s;
                        }()},
    };
    for (const Case& c : cases) {
        writeFile(dir / (std::string(c.name) + ".lng"), c.bytes);
        StringTable t;
        t.applyLanguageFile(dir / (std::string(c.name) + ".lng"));
        EXPECT_EQ(t.text(15), "Nuova ") << c.name;
    }
}

TEST(StringTable, LoadTextsFallsBackToEnglishThenBuiltin) {
    TempDir dir;
    StringTable t;

    std::string language = "Deutsch";
    t.loadTexts(tessivor::ResourceFolders(dir.path()), language); // no file at all
    EXPECT_EQ(language, "English");
    EXPECT_EQ(t.text(16), "Open Configuration");

    writeFile(dir / "English.lng", "STR16 = Open it\n");
    language = "Deutsch";
    t.loadTexts(tessivor::ResourceFolders(dir.path()), language);
    EXPECT_EQ(language, "English");
    EXPECT_EQ(t.text(16), "Open it");

    writeFile(dir / "Deutsch.lng", "STR15 = Neu\n");
    language = "Deutsch";
    t.loadTexts(tessivor::ResourceFolders(dir.path()), language);
    EXPECT_EQ(language, "Deutsch");
    EXPECT_EQ(t.text(15), "Neu");
    EXPECT_EQ(t.text(16), "Open Configuration"); // back to built-in, English.lng not applied
}

TEST(StringTable, TemplateRoundTripsThroughALanguageFile) {
    StringTable source;
    source.applyLanguageText("STR9 = \xC2\xB6  padded  \xC2\xB6\nSTR10 = \xC2\xB6\n");
    const std::string file = languageTemplate(source, false);
    StringTable copy;
    copy.applyLanguageText("STR9 = x\nSTR10 = y\n");
    copy.applyLanguageText(file);
    for (int row = 0; row < kRowCount; ++row) ASSERT_EQ(copy.text(row), source.text(row)) << "row " << row;
    EXPECT_EQ(file.find("STR5100"), std::string::npos);
    EXPECT_NE(languageTemplate(source, true).find("STR5105 = IP Address 1\n"), std::string::npos);
}

// A language file that is not a regular file would block the program (a
// FIFO) or never end (a device): it is refused at once, and at start-up
// the texts stay English.
TEST(StringTable, LanguageFileThatIsNotAFileIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "Deutsch.lng").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "Zero.lng");
    StringTable table;
    for (const char* name : {"Deutsch.lng", "Zero.lng"}) {
        SCOPED_TRACE(name);
        try {
            table.applyLanguageFile(dir / name);
            ADD_FAILURE() << "read";
        } catch (const tessivor::Error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        }
        std::string language = std::filesystem::path(name).stem().string();
        table.loadTexts(tessivor::ResourceFolders(dir.path()), language);
        EXPECT_EQ(language, "English");
        EXPECT_EQ(table.text(18), "Error! Project not Valid");
    }
}

TEST(StringTable, Utf8WithoutByteOrderMarkKeepsAccentsAndPilcrows) {
    TempDir dir;
    // A file written by a UTF-8 editor (or by `strings` without its mark):
    // accented letters and pilcrows stay what they are.
    writeFile(dir / "Fran\xC3\xA7"
                    "ais.lng",
              "STR9 = \xC2\xB6"
              "Aucune configuration ouverte \xC2\xB6\n"
              "STR15 = Cr\xC3\xA9"
              "er\n");
    StringTable t;
    t.applyLanguageFile(dir / "Fran\xC3\xA7"
                              "ais.lng");
    EXPECT_EQ(t.text(9), "Aucune configuration ouverte ");
    EXPECT_EQ(t.text(15), "Cr\xC3\xA9"
                          "er");
    // A Windows-1252 file with the same letters is not valid UTF-8.
    writeFile(dir / "old.lng", "STR15 = Cr\xE9"
                               "er\nSTR16 = \xB6 Ouvrir \xB6\n");
    t.applyLanguageFile(dir / "old.lng");
    EXPECT_EQ(t.text(15), "Cr\xC3\xA9"
                          "er");
    EXPECT_EQ(t.text(16), " Ouvrir ");
}

// A language file of an older tool on a Cyrillic system: Windows-1251 and
// no mark. Its code page is told from its bytes, and the pilcrows (byte
// 0xB6 in every Windows code page) keep their blanks.
TEST(StringTable, Windows1251FileWithoutMarkIsReadAsCyrillic) {
    TempDir dir;
    writeFile(
        dir / "Russkij.lng",
        "STR15 = \xCD\xEE\xE2\xE0\xFF \xEA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xFF\r\n"
        "STR16 = \xCE\xF2\xEA\xF0\xFB\xF2\xFC \xEA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xFE\r\n"
        "STR9 = \xB6\xCA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xFF \xED\xE5 \xEE\xF2\xEA\xF0\xFB\xF2\xE0 \xB6\r\n");
    StringTable t;
    t.applyLanguageFile(dir / "Russkij.lng");
    EXPECT_EQ(
        t.text(15),
        "\u041D\u043E\u0432\u0430\u044F \u043A\u043E\u043D\u0444\u0438\u0433\u0443\u0440\u0430\u0446\u0438\u044F");
    EXPECT_EQ(t.text(16), "\u041E\u0442\u043A\u0440\u044B\u0442\u044C "
                          "\u043A\u043E\u043D\u0444\u0438\u0433\u0443\u0440\u0430\u0446\u0438\u044E");
    EXPECT_EQ(t.text(9), "\u041A\u043E\u043D\u0444\u0438\u0433\u0443\u0440\u0430\u0446\u0438\u044F \u043D\u0435 "
                         "\u043E\u0442\u043A\u0440\u044B\u0442\u0430 ");
}

TEST(StringTable, TemplateListsUsedBlankRowsButNotSpareOnes) {
    const StringTable table;
    const std::string all = languageTemplate(table, true);
    EXPECT_NE(all.find("STR5102 = \xC2\xB6 \xC2\xB6\n"), std::string::npos);
    EXPECT_EQ(all.find("STR27 ="), std::string::npos); // a spare row
    EXPECT_EQ(languageTemplate(table, false).find("STR5102"), std::string::npos);
}
