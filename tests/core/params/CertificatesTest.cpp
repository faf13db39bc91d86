#include "params/Certificates.hpp"

#include "TempDir.hpp"
#include "common/Error.hpp"
#include "params/ParGen.hpp"
#include "params/ParGenLayout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace tessivor::params;
using tessivor::Answer;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Answers the overwrite question with a fixed answer and records what was asked.
class FakeDialogs : public tessivor::Dialogs {
public:
    explicit FakeDialogs(Answer answer = Answer::Yes) : answer_(answer) {}
    void error(const std::string& text) override { errors.push_back(text); }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer_ == Answer::Yes;
    }
    Answer askYesNoCancel(const std::string& text) override {
        questions.push_back(text);
        return answer_;
    }
    std::vector<std::string> questions, errors;

private:
    Answer answer_;
};

struct Project {
    TempDir dir;
    fs::path project = dir / "PROJECTS/Plant";
    fs::path elsewhere = dir / "Downloads";
    fs::path certificates = project / "Certificates";
    Project() {
        fs::create_directories(project);
        fs::create_directories(elsewhere);
    }
};

} // namespace

TEST(Certificates, ImportCreatesTheFolderAndCopiesTheFile) {
    Project p;
    writeFile(p.elsewhere / "client.key", "KEY-1");
    FakeDialogs dialogs;
    EXPECT_EQ(importCertificate(p.project, p.elsewhere / "client.key", dialogs), "client.key");
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(readFile(p.certificates / "client.key"), "KEY-1");
    struct stat st {};
    ::stat((p.certificates / "client.key").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Certificates, SameNameAsksBeforeOverwriting) {
    for (const Answer answer : {Answer::Yes, Answer::No, Answer::Cancel}) {
        SCOPED_TRACE(static_cast<int>(answer));
        Project p;
        writeFile(p.certificates / "client.key", "OLD");
        writeFile(p.elsewhere / "client.key", "NEW");
        FakeDialogs dialogs(answer);
        const auto name = importCertificate(p.project, p.elsewhere / "client.key", dialogs);
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0],
                  "This file is already present in Certificates folder. Do you want to overwrite?");
        if (answer == Answer::Yes) {
            EXPECT_EQ(name, "client.key");
            EXPECT_EQ(readFile(p.certificates / "client.key"), "NEW");
        } else {
            EXPECT_EQ(name, std::nullopt);
            EXPECT_EQ(readFile(p.certificates / "client.key"), "OLD");
        }
    }
}

TEST(Certificates, FileAlreadyInTheFolderIsNotCopied) {
    Project p;
    writeFile(p.certificates / "ca.pem", "CA");
    ::chmod((p.certificates / "ca.pem").c_str(), 0644);
    FakeDialogs dialogs(Answer::No);
    // Picked through another spelling of the same path.
    EXPECT_EQ(importCertificate(p.project, p.project / "Certificates/../Certificates/ca.pem", dialogs), "ca.pem");
    EXPECT_TRUE(dialogs.questions.empty());
    struct stat st {};
    ::stat((p.certificates / "ca.pem").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u); // untouched
}

TEST(Certificates, NothingHappensForAMissingChoice) {
    Project p;
    FakeDialogs dialogs;
    EXPECT_EQ(importCertificate(p.project, p.elsewhere / "gone.pem", dialogs), std::nullopt);
    EXPECT_EQ(importCertificate(p.project, p.elsewhere, dialogs), std::nullopt);
    EXPECT_TRUE(fs::is_directory(p.certificates));
    EXPECT_TRUE(fs::is_empty(p.certificates));
}

TEST(Certificates, FailedCopyIsReported) {
    Project p;
    writeFile(p.elsewhere / "server.pem", "S");
    // A folder of the same name stands where the copy should go.
    fs::create_directories(p.certificates / "server.pem" / "inner");
    FakeDialogs dialogs(Answer::Yes);
    EXPECT_THROW(importCertificate(p.project, p.elsewhere / "server.pem", dialogs), tessivor::Error);

    // A project folder that is a file: the certificates folder cannot exist.
    writeFile(p.dir / "NotAFolder", "x");
    EXPECT_THROW(importCertificate(p.dir / "NotAFolder", p.elsewhere / "server.pem", dialogs), tessivor::Error);
}

// On a case-sensitive file system a folder spelled "certificates" is another
// folder: its file must be copied, or the image would not find it.
TEST(Certificates, OtherFolderDifferingOnlyInCaseIsCopiedFrom) {
    Project p;
    writeFile(p.project / "certificates" / "ca.pem", "CA");
    FakeDialogs dialogs;
    EXPECT_EQ(importCertificate(p.project, p.project / "certificates" / "ca.pem", dialogs), "ca.pem");
    EXPECT_EQ(readFile(p.certificates / "ca.pem"), "CA");
}

// Each button fills a stored text box that stands in the button's own row.
TEST(Certificates, ButtonsFillTheirBoxes) {
    for (const CertificateButton& b : kCertificateButtons) {
        SCOPED_TRACE(b.button);
        EXPECT_EQ(element(b.box).encoding, Encoding::Text);
        bool sameRow = false;
        for (const Row& r : panelRows(Panel::TLS)) {
            const auto has = [&](const char* c) {
                return std::find(r.controls.begin(), r.controls.end(), c) != r.controls.end();
            };
            sameRow = sameRow || (has(b.button) && has(b.box));
        }
        EXPECT_TRUE(sameRow);
    }
}

// The copy never lands outside the project: a Certificates folder, or an
// entry of it, that is a link leading elsewhere is refused by name and
// nothing outside is touched.
TEST(Certificates, LinksLeadingOutOfTheProjectAreRefused) {
    struct Case {
        const char* name;
        void (*prepare)(const Project&);
        const char* refused;
    };
    const Case cases[] = {
        {"entry linked outside",
         [](const Project& p) {
             fs::create_directories(p.certificates);
             fs::create_symlink(p.dir / "victim/authorized_keys", p.certificates / "client.key");
         },
         "Certificates/client.key"},
        {"entry linked to a file outside that is not there yet",
         [](const Project& p) {
             fs::create_directories(p.certificates);
             fs::create_symlink(p.dir / "victim/client.key", p.certificates / "client.key");
         },
         "Certificates/client.key"},
        {"folder linked outside", [](const Project& p) { fs::create_symlink(p.dir / "victim", p.certificates); },
         "Certificates\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        writeFile(p.dir / "victim/authorized_keys", "MINE");
        writeFile(p.elsewhere / "client.key", "KEY");
        c.prepare(p);
        FakeDialogs dialogs(Answer::Yes);
        try {
            importCertificate(p.project, p.elsewhere / "client.key", dialogs);
            ADD_FAILURE() << "the import went through the link";
        } catch (const tessivor::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("outside the project folder"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(p.dir / "victim/authorized_keys"), "MINE");
        EXPECT_FALSE(fs::exists(p.dir / "victim/client.key"));
        EXPECT_TRUE(dialogs.questions.empty());
    }

    // A link that stays inside the project is fine: the file it leads to is
    // replaced and the link stays.
    Project p;
    writeFile(p.project / "keys/client.key", "OLD");
    fs::create_directories(p.certificates);
    fs::create_symlink("../keys/client.key", p.certificates / "client.key");
    writeFile(p.elsewhere / "client.key", "NEW");
    FakeDialogs dialogs(Answer::Yes);
    EXPECT_EQ(importCertificate(p.project, p.elsewhere / "client.key", dialogs), "client.key");
    EXPECT_TRUE(fs::is_symlink(p.certificates / "client.key"));
    EXPECT_EQ(readFile(p.project / "keys/client.key"), "NEW");
}

// A file of the same name whose presence cannot be told (a link loop) is
// an error, not a free name: nothing is asked and nothing replaced.
TEST(Certificates, TargetThatCannotBeLookedAtIsAnError) {
    Project p;
    writeFile(p.elsewhere / "ca.pem", "CA");
    fs::create_directories(p.certificates);
    fs::create_symlink("ca.pem", p.certificates / "ca.pem");
    FakeDialogs dialogs;
    EXPECT_THROW(importCertificate(p.project, p.elsewhere / "ca.pem", dialogs), tessivor::Error);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(fs::is_symlink(p.certificates / "ca.pem"));
}
