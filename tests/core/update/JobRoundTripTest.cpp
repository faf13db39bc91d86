// The update dialog writes the job file and the updater reads it: every job
// the dialog can write must be read back by the updater as the transfers the
// user chose, and the simulated converter of the project's variant must
// accept its protection codes.
#include "update/DeviceSimulator.hpp"
#include "update/JobReader.hpp"
#include "update/UpdateJob.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessivor::update;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

// One transfer as the updater must understand it.
struct ExpectedOperation {
    fs::path file;
    std::uint32_t start;
    std::uint8_t bank;
    bool writeCss;
    bool goToAppAfter;
};

struct RoundTripCase {
    int option;
    int bacnetType;
    bool readBack;
};

class JobRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(JobRoundTrip, TheUpdaterReadsWhatTheDialogWrites) {
    const RoundTripCase c = GetParam();
    TempDir dir;
    // Folder names that need escaping in XML and are not ASCII.
    const fs::path masterDir = dir / "Tessivor & Co/MASTER";
    const fs::path projectDir = dir / "Tessivor & Co/PROJECTS/Kessel <Süd>";
    const fs::path firmware = masterDir / "Sim48260.sim";
    const fs::path bank1 = projectDir / "bin/bank1.bin";
    const fs::path bank2 = projectDir / "bin/bank2.bin";
    for (const fs::path& f : {firmware, bank1, bank2}) tessivor::test::writeFile(f, "x");

    UpdateJob written;
    written.address = "127.0.0.1";
    written.option = c.option;
    written.readBack = c.readBack;
    written.bacnetType = c.bacnetType;
    written.masterDir = masterDir;
    written.projectDir = projectDir;
    // The job lies in the data folder, beside MASTER and PROJECTS.
    const fs::path jobFile = dir / "Tessivor & Co" / kJobFileName;
    fs::create_directories(jobFile.parent_path());
    writeUpdateJob(written, jobFile);

    const Job job = readJobFile(jobFile);
    EXPECT_EQ(job.version, "1000");
    EXPECT_EQ(job.title, "Nalvor - RM48260 Ethernet Update");
    EXPECT_EQ(job.ipAddressDev, "127.0.0.1");
    EXPECT_EQ(job.ip, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(job.applicationPort, 10000);
    EXPECT_EQ(job.bootPort, 2008);
    EXPECT_EQ(job.bootPortSec, 2007);
    EXPECT_EQ(job.addressProtection, 0x07800u);

    // The converter of the project's variant accepts the codes, the other
    // variant refuses them.
    const std::string variant = c.bacnetType == 1 ? "mstp" : "ip";
    const std::string other = c.bacnetType == 1 ? "ip" : "mstp";
    EXPECT_EQ(job.protections, *variantCodes(variant));
    EXPECT_NE(job.protections, *variantCodes(other));

    const ExpectedOperation fw{firmware, 0x8000, 1, true, c.option == kFirmwareOnly};
    const ExpectedOperation b1{bank1, 0x07000, 2, false, false};
    const ExpectedOperation b2{bank2, 0x80000, 2, false, true};
    const std::vector<ExpectedOperation> expected = c.option == kFirmwareAndConfiguration ? std::vector{fw, b1, b2}
                                                    : c.option == kFirmwareOnly           ? std::vector{fw}
                                                                                          : std::vector{b1, b2};
    ASSERT_EQ(job.operations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("operation " + std::to_string(i + 1));
        const JobOperation& o = job.operations[i];
        const ExpectedOperation& e = expected[i];
        EXPECT_EQ(o.file, e.file);
        EXPECT_EQ(o.fileName, e.file.string());
        EXPECT_EQ(o.startAddress, e.start);
        EXPECT_EQ(o.bankType, e.bank);
        EXPECT_EQ(o.writeCss, e.writeCss);
        EXPECT_EQ(o.goToAppAfter, e.goToAppAfter);
        EXPECT_EQ(o.readBack, c.readBack);
        // The same for every operation.
        EXPECT_FALSE(o.protectionEnabled);
        EXPECT_FALSE(o.goToBootBefore);
        EXPECT_FALSE(o.goToAppBefore);
        EXPECT_FALSE(o.eraseMemory);
        EXPECT_FALSE(o.writeInternalData);
        EXPECT_EQ(o.port, 2008);
        EXPECT_EQ(o.portSec, 2007);
        EXPECT_EQ(o.memoryType, 0);
        EXPECT_EQ(o.addressCss, 0x07A00u);
        EXPECT_EQ(o.commandCss, 0x02);
        EXPECT_EQ(o.widAddress, 0x07810u);
        EXPECT_EQ(o.widCommand, 0x02);
        EXPECT_EQ(o.widData, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x01}));
    }
}

INSTANTIATE_TEST_SUITE_P(OptionsAndTypes, JobRoundTrip,
                         ::testing::Values(RoundTripCase{0, 0, true}, RoundTripCase{1, 0, false},
                                           RoundTripCase{2, 0, true}, RoundTripCase{0, 1, false},
                                           RoundTripCase{1, 1, true}, RoundTripCase{2, 1, false}),
                         [](const auto& info) {
                             return "Option" + std::to_string(info.param.option) +
                                    (info.param.bacnetType == 1 ? "Mstp" : "Ip") +
                                    (info.param.readBack ? "ReadBack" : "");
                         });

} // namespace
