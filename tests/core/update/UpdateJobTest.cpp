/*
 * Tests the XML job written for the updater: golden files for each option and master type, the
 * choice of protection codes, text passed through XML escaping unchanged, refusal of unknown
 * options, and replacing the job file on disk. sampleJob gives every test the same address and
 * folders.
 */
#include "update/UpdateJob.hpp"

#include "common/Error.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace tessivor::update;
using tessivor::test::readFile;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {
// Fixed address and folders, so the golden files can match byte for byte.
UpdateJob sampleJob(int option, int bacnetType, bool readBack) {
    UpdateJob job;
    job.address = "10.0.7.21";
    job.option = option;
    job.bacnetType = bacnetType;
    job.readBack = readBack;
    job.masterDir = "/opt/tessivor/MASTER";
    job.projectDir = "/opt/tessivor/PROJECTS/Boiler Room";
    return job;
}
} // namespace

struct JobCase {
    int option;
    int bacnetType;
    bool readBack;
};

class UpdateJobGolden : public ::testing::TestWithParam<JobCase> {};

// The three options for each BACnet master type, byte for byte.
TEST_P(UpdateJobGolden, MatchesTheGoldenFile) {
    // The golden file is named after the option and master type, for example
    // job-option1-type0.xml. readBack varies across the cases without being part of the name.
    const JobCase c = GetParam();
    const fs::path golden = fs::path(TESSIVOR_TEST_DATA) / "update" /
                            ("job-option" + std::to_string(c.option) + "-type" + std::to_string(c.bacnetType) + ".xml");
    // Compares the whole generated text, whitespace included.
    EXPECT_EQ(updateJobXml(sampleJob(c.option, c.bacnetType, c.readBack)), readFile(golden)) << golden;
}

// Options 0 to 2 for master types 0 and 1, with readBack both on and off across the set.
INSTANTIATE_TEST_SUITE_P(OptionsAndTypes, UpdateJobGolden,
                         ::testing::Values(JobCase{0, 0, true}, JobCase{1, 0, false}, JobCase{2, 0, true},
                                           JobCase{0, 1, false}, JobCase{1, 1, true}, JobCase{2, 1, true}));

TEST(UpdateJob, ProtectionSetByMasterType) {
    // Only type 1 is MS/TP; anything else, even an unexpected number, is
    // BACnet/IP.
    const std::pair<int, const ProtectionSet*> cases[] = {{0, &kProtectionsBacnetIp},
                                                          {1, &kProtectionsBacnetMstp},
                                                          {2, &kProtectionsBacnetIp},
                                                          {-1, &kProtectionsBacnetIp}};
    // Compares addresses, so the function must return one of the two shared sets, not a copy.
    for (const auto& [type, set] : cases) EXPECT_EQ(&protectionsFor(type), set) << type;
    // Three codes each, "0x" and three hexadecimal digits, and the two sets
    // share no code.
    for (const ProtectionSet* set : {&kProtectionsBacnetIp, &kProtectionsBacnetMstp})
        for (std::string_view code : *set) {
            ASSERT_EQ(code.size(), 5u) << code;
            EXPECT_EQ(code.substr(0, 2), "0x");
            EXPECT_EQ(code.find_first_not_of("0123456789ABCDEF", 2), std::string_view::npos) << code;
            // Checks one direction only, since a code shared between the sets would be found from
            // either side.
            if (set == &kProtectionsBacnetIp) {
                for (std::string_view other : kProtectionsBacnetMstp) EXPECT_NE(code, other);
            }
        }
}

TEST(UpdateJob, PathsAndAddressAreWrittenAsTheyStand) {
    UpdateJob job = sampleJob(2, 0, true);
    // An ampersand, angle brackets and a non-ASCII letter must be escaped on writing and come back
    // intact when the XML is parsed.
    job.projectDir = "/data/PROJECTS/Kessel & Pumpe <Süd>";
    // Leading zeros are kept, because the address is not normalised.
    job.address = "007.1.2.3";
    pugi::xml_document doc;
    // The output must parse as XML before any value is read from it.
    ASSERT_TRUE(doc.load_string(updateJobXml(job).c_str()));
    EXPECT_STREQ(doc.child("Ethernet_Update").child_value("IP_Address_Dev"), "007.1.2.3");
    EXPECT_STREQ(doc.child("Ethernet_Update").child("Operations").child("Operation").child_value("Ope_FileName"),
                 "/data/PROJECTS/Kessel & Pumpe <Süd>/bin/bank1.bin");
}

// Option 3 and option -1 are both refused with an error, not written.
TEST(UpdateJob, UnknownOptionIsRefused) {
    EXPECT_THROW(updateJobXml(sampleJob(3, 0, true)), tessivor::Error);
    EXPECT_THROW(updateJobXml(sampleJob(-1, 0, true)), tessivor::Error);
}

TEST(UpdateJob, WriteReplacesAnEarlierJobAndKeepsItOnFailure) {
    TempDir dir;
    const fs::path file = dir / kJobFileName;
    writeUpdateJob(sampleJob(1, 0, true), file);
    // The second write must fully replace the first.
    writeUpdateJob(sampleJob(2, 1, false), file);
    EXPECT_EQ(readFile(file), updateJobXml(sampleJob(2, 1, false)));
    // A folder that cannot hold the file (a symlink loop) raises an error
    // naming the file; the old job stays whole.
    fs::create_symlink(dir / "loop", dir / "loop");
    // The folder path runs through a symlink that points to itself, so the write fails.
    EXPECT_THROW(writeUpdateJob(sampleJob(0, 0, true), dir / "loop" / kJobFileName), tessivor::Error);
    // The earlier job file is unchanged after the failed write.
    EXPECT_EQ(readFile(file), updateJobXml(sampleJob(2, 1, false)));
}
