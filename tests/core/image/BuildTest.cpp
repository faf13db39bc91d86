// Whole builds: reproducibility, reuse of one compiler, refusals that write
// nothing, limits, certificates and the bank files.
#include "ImageProject.hpp"
#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace tessivor::test;
using tessivor::Error;
using tessivor::image::ImageCompiler;
namespace fs = std::filesystem;

// Views the bytes as a std::string so they can be compared with files and searched for text.
std::string asText(std::span<const std::uint8_t> s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// A project with something of every kind.
void fillRichProject(ImageProject& p, int publishCount, int subscribeCount) {
    // Gives the project a settings file, a certificate, two read rules and a write rule, plus the
    // requested number of publish and subscribe topics.
    p.parGen(el("MQTT_Server_URL", "broker.example.test") + el("MQTT_Client_ID", "conv-1") + el("TLS_Enable", "1") +
             el("TLS_Server_Auth_Certificate", "ca.pem") + el("NTP_Server_URL", "ntp.test"));
    p.certificate("ca.pem", "-----BEGIN FAKE-----\nAAAA\n-----END FAKE-----\n");
    p.bacnet(bacnetXml(readRule() + readRule({{"Instance", "5"}}), writeRule()));
    std::string pub, sub;
    for (int i = 0; i < publishCount; ++i) pub += publishTopic({{"Topic", "p/" + std::to_string(i)}});
    for (int i = 0; i < subscribeCount; ++i)
        sub += subscribeTopic({{"Topic", "s/" + std::to_string(i)}, {"Template", "{\"v\":@x8.16@}"}});
    p.mqtt(mqttXml(pub, sub));
}

TEST(ImageBuild, EmptyProjectIsTheDefaultBlockAndEmptySection) {
    ImageProject p;
    // With no project files, build() must give the block of built-in defaults.
    const ImageCompiler c = p.build();
    // Every byte of the block, from its table of defaults.
    std::string block(2048, '\0');
    // Overwrites the expected zero block at an offset; offsets not written stay zero.
    const auto put = [&](std::size_t at, const std::string& bytes) { block.replace(at, bytes.size(), bytes); };
    put(0x000, hex("90 D0 03 00 90 D0 03 00 00 00 00 00 80 25 00 00"));
    put(0x028, hex("C0 A8 02 CD FF FF FF 00 FF FF FF FF 10 27 11 27 11 27"));
    put(0x0FC, hex("00 00 08 00"));
    put(0x1B4, hex("08 08 08 08 08 08 08 08"));
    put(0x590, hex("00 C0 08 00"));
    put(0x7FC, hex("52 0E 00 00"));
    // Compared as hex text so a failure shows which bytes differ.
    EXPECT_EQ(toHex(asText(c.bank1())), toHex(block));

    // 49373 = 49152 bytes of BACnet rule table plus the 221-byte MQTT section.
    ASSERT_EQ(c.bank2().size(), 49373u);
    // With no rules the whole rule table stays zero.
    EXPECT_EQ(asText(c.bank2()).substr(0, 49152), std::string(49152, '\0'));
    std::string section(221, '\0');
    section.replace(8, 4, hex("DC C0 08 00"));
    section.replace(14, 4, "MQTC");
    section[22] = 4;
    section.replace(39, 4, "MQTW");
    for (std::size_t at : {101, 105, 109, 117}) section.replace(at, 4, hex("00 C0 08 00"));
    for (std::size_t at : {129, 141, 149, 161, 165, 212}) section.replace(at, 4, hex("DC C0 08 00"));
    // The section alone, from offset 49152 on, compared as hex.
    EXPECT_EQ(toHex(asText(c.bank2()).substr(49152)), toHex(section));
}

// Building and saving twice, or with a new compiler, must give the same bytes.
TEST(ImageBuild, BuildingTwiceGivesIdenticalFiles) {
    ImageProject p;
    fillRichProject(p, 3, 2);
    ImageCompiler c(p.dir.path());
    c.Build_Image();
    c.Write_Bank_Files();
    const std::string bank1 = readFile(p.dir / "bin/bank1.bin"), bank2 = readFile(p.dir / "bin/bank2.bin");
    // The same compiler builds again from the same files.
    c.Build_Image();
    c.Write_Bank_Files();
    EXPECT_EQ(readFile(p.dir / "bin/bank1.bin"), bank1);
    EXPECT_EQ(readFile(p.dir / "bin/bank2.bin"), bank2);
    // A second compiler gives the same bytes too.
    const ImageCompiler fresh = p.build();
    EXPECT_EQ(asText(fresh.bank1()), bank1);
    EXPECT_EQ(asText(fresh.bank2()), bank2);
}

// A reused compiler must keep nothing from its earlier, larger build.
TEST(ImageBuild, SmallerSecondBuildEqualsFirstBuildOfSmallerProject) {
    ImageProject big;
    fillRichProject(big, 5, 4);
    ImageCompiler reused(big.dir.path());
    reused.Build_Image();
    reused.Write_Bank_Files();
    const auto bigSize = fs::file_size(big.dir / "bin/bank2.bin");

    // The same folder, now with fewer topics and rules and no ParGen.xml.
    big.mqtt(mqttXml(publishTopic(), ""));
    big.bacnet(bacnetXml(readRule(), ""));
    // Without ParGen.xml the build falls back to its defaults, just as the project that never had
    // one does.
    fs::remove(big.dir / "ParGen.xml");
    reused.Build_Image();
    reused.Write_Bank_Files();

    ImageProject small;
    small.mqtt(mqttXml(publishTopic(), ""));
    small.bacnet(bacnetXml(readRule(), ""));
    const ImageCompiler fresh = small.build();
    EXPECT_LT(fs::file_size(big.dir / "bin/bank2.bin"), bigSize);
    EXPECT_EQ(readFile(big.dir / "bin/bank2.bin"), asText(fresh.bank2()));
    // Bank 1 must also match, so the removed settings left no trace in it.
    EXPECT_EQ(readFile(big.dir / "bin/bank1.bin"), asText(fresh.bank1()));
}

TEST(ImageBuild, BacnetTypeComesOnlyFromThisProject) {
    ImageProject p;
    // Master type 1 in the settings makes the rule come out as the record checked below.
    p.parGen(el("BACnet_Master_Type", "1"));
    p.bacnet(bacnetXml(readRule({{"IP_Address_Slave_ID", "10.0.0.7"}}), ""));
    ImageCompiler c(p.dir.path());
    c.Build_Image();
    EXPECT_EQ(c.bank2()[12], 0x04); // MS/TP record
    // Once ParGen.xml is gone, a rebuild with the same compiler must fall back to type 0 instead
    // of keeping the earlier 1.
    fs::remove(p.dir / "ParGen.xml");
    c.Build_Image();
    EXPECT_EQ(c.BACnet_Master_Type(), 0);
    EXPECT_EQ(toHex(asText(c.bank2()).substr(0, 13)), toHex(hex("07 00 00 0A 00 00 00 00 0C 00 00 04 02")));
}

// One refused build: the file to overwrite, its new content, and the texts that must all appear in
// the error.
struct Refusal {
    const char* name;
    const char* file;
    std::string content;
    std::vector<std::string> messageParts;
};

// n copies of one rule's XML, used to reach the table limit.
std::string rules(int n, const std::string& rule) {
    std::string out;
    for (int i = 0; i < n; ++i) out += rule;
    return out;
}

// A build refused for its input must leave no image in the compiler and leave the saved files
// untouched.
TEST(ImageBuild, StoppingErrorsWriteNothing) {
    const std::vector<Refusal> cases = {
        {"ParGenNotWellFormed", "ParGen.xml", "<Par_Gen><WiFi_Type>1</Par_Gen>", {"ParGen.xml", "not well-formed"}},
        {"TopicsNotWellFormed", "MQTT_Set_Topic.xml", "<MQTT_Set_Topic><", {"MQTT_Set_Topic.xml", "line 1"}},
        {"NoBacnetRead",
         "BACnet_Master_Access.xml",
         "<BACnet_Master_Access><BACnet_Write/></BACnet_Master_Access>",
         {"BACnet_Master_Access.xml", "\"BACnet_Read\" is missing"}},
        {"NoBacnetWrite",
         "BACnet_Master_Access.xml",
         "<BACnet_Master_Access><BACnet_Read/></BACnet_Master_Access>",
         {"BACnet_Master_Access.xml", "\"BACnet_Write\" is missing"}},
        {"NoPublishList",
         "MQTT_Set_Topic.xml",
         "<MQTT_Set_Topic><MQTT_Subscribe/></MQTT_Set_Topic>",
         {"MQTT_Set_Topic.xml", "\"MQTT_Publish\" is missing"}},
        {"NoSubscribeList",
         "MQTT_Set_Topic.xml",
         "<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>",
         {"MQTT_Set_Topic.xml", "\"MQTT_Subscribe\" is missing"}},
        {"PublishWithoutMnemonic",
         "MQTT_Set_Topic.xml",
         mqttXml(publishTopic() + publishTopic({{"Mnemonic", std::nullopt}}), ""),
         {"MQTT_Set_Topic.xml", "publish topic 2", "\"Mnemonic\" is missing"}},
        {"PublishWithoutRetained",
         "MQTT_Set_Topic.xml",
         mqttXml(publishTopic({{"Retained", std::nullopt}}), ""),
         {"publish topic 1", "\"Retained\" is missing"}},
        {"PublishQosNotANumber",
         "MQTT_Set_Topic.xml",
         mqttXml(publishTopic({{"QoS", "high"}}), ""),
         {"publish topic 1", "QoS \"high\" is not an integer"}},
        {"SubscribeWithoutTopic",
         "MQTT_Set_Topic.xml",
         mqttXml("", subscribeTopic({{"Topic", std::nullopt}})),
         {"subscribe topic 1", "\"Topic\" is missing"}},
        {"SubscribeEmptyQos",
         "MQTT_Set_Topic.xml",
         mqttXml("", subscribeTopic() + subscribeTopic({{"QoS", ""}})),
         {"subscribe topic 2", "QoS \"\" is not an integer"}},
        {"TooManyBacnetRules",
         "BACnet_Master_Access.xml",
         bacnetXml(rules(1000, readRule()), rules(25, writeRule()) + writeRule({{"Enable", "N"}})),
         {"BACnet_Master_Access.xml", "1025 enabled BACnet rules", "1024"}},
    };
    // Each case first saves a good image, so there are old files to compare against.
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        ImageProject p;
        p.parGen(""); // mode 2 reads every subscription
        ImageCompiler c(p.dir.path());
        c.Build_Image();
        c.Write_Bank_Files();
        const std::string bank1 = readFile(p.dir / "bin/bank1.bin"), bank2 = readFile(p.dir / "bin/bank2.bin");

        // Only the named file is replaced with the faulty content; the rest of the project stays
        // valid.
        writeFile(p.dir / r.file, r.content);
        try {
            c.Build_Image();
            ADD_FAILURE() << "the build was not refused";
        } catch (const Error& e) {
            for (const std::string& part : r.messageParts)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
        // Nothing half-built can be saved, and the earlier files stay.
        EXPECT_TRUE(c.bank1().empty());
        EXPECT_TRUE(c.bank2().empty());
        // Saving with no built image throws rather than writing empty files.
        EXPECT_THROW(c.Write_Bank_Files(), Error);
        EXPECT_EQ(readFile(p.dir / "bin/bank1.bin"), bank1);
        EXPECT_EQ(readFile(p.dir / "bin/bank2.bin"), bank2);
    }
}

// A second subscription with a QoS that is not a number.
TEST(ImageBuild, ModeZeroIgnoresSubscriptionsAfterTheFirst) {
    // Without ParGen.xml only the first subscription is read, so an error in
    // a later one does not stop the build.
    ImageProject p;
    p.mqtt(mqttXml("", subscribeTopic() + subscribeTopic({{"QoS", "x"}})));
    // Only one topic filter is counted, and the build succeeds.
    EXPECT_EQ(p.build().mqtt().Topic_Filter_Count, 1);
}

// 1000 enabled read rules plus 24 enabled write rules is 1024; the disabled read rule is not
// counted.
TEST(ImageBuild, BacnetTableHoldsExactly1024EnabledRules) {
    ImageProject p;
    p.bacnet(bacnetXml(rules(1000, readRule()) + readRule({{"Enable", "N"}}),
                       rules(23, writeRule()) + writeRule({{"Instance", "77"}})));
    const ImageCompiler c = p.build();
    // Each record takes 48 bytes, so 1024 of them fill the 49152-byte table exactly, followed by
    // the 221-byte section.
    EXPECT_EQ(c.bacnetRecords().size(), 1024u);
    EXPECT_EQ(u32At(c.bank1(), 0x104), 1024u);
    // The last record, index 1023, is the write rule with Instance 77. That number lies 28 bytes
    // into its record.
    EXPECT_EQ(u32At(c.bank2(), 1023 * 48 + 28), 77u);
    EXPECT_EQ(c.bank2().size(), 49152u + 221u);
}

TEST(ImageBuild, MqttSectionUpToTheRoomInBank2) {
    // The section is 221 bytes plus the certificate text, its CR LF and its zero.
    ImageProject p;
    p.parGen(el("TLS_Server_Auth_Certificate", "big.pem") + el("MQTT_Server_Port", "1883"));
    // Text length 475136 - 221 - 3: the build adds CR LF and a zero, making the section exactly
    // 475136 bytes, and bank 2 49152 + 475136 = 524288.
    p.certificate("big.pem", std::string(475136 - 221 - 3, 'A'));
    const ImageCompiler fits = p.build();
    EXPECT_EQ(fits.bank2().size(), 524288u);
    EXPECT_EQ(fits.bank2()[524287], 0);
    EXPECT_EQ(fits.bank2()[524286], '\n');

    // One more byte gives a 475137-byte section, one over the room, so the build is refused.
    p.certificate("big.pem", std::string(475136 - 221 - 2, 'A'));
    ImageCompiler c(p.dir.path());
    try {
        c.Build_Image();
        ADD_FAILURE() << "the build was not refused";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("475137 bytes"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("475136"), std::string::npos) << e.what();
    }
    // The refused build leaves no bank 2.
    EXPECT_TRUE(c.bank2().empty());
}

// How certificate files are read into text.
TEST(ImageBuild, CertificateTexts) {
    ImageProject p;
    ImageCompiler c(p.dir.path());
    p.certificate("lf.pem", "line1\nline2");
    p.certificate("mixed.pem", "a\r\nb\rc\n\nd\n");
    p.certificate("empty.pem", "");
    p.certificate("utf16.pem", hex("FF FE 41 00 E9 00 0A 00"));
    p.certificate("ansi.pem", "caf\xE9\n");
    writeFile(p.dir / "secret.txt", "outside the folder\n");
    // Line endings become CR LF, and a final CR LF is added when the text lacks one.
    EXPECT_EQ(c.Read_Certificate("lf.pem"), "line1\r\nline2\r\n");
    EXPECT_EQ(c.Read_Certificate("mixed.pem"), "a\r\nb\r\nc\r\n\r\nd\r\n");
    EXPECT_EQ(c.Read_Certificate("empty.pem"), "");
    // UTF-16 text with a byte order mark, and single-byte text that is not UTF-8, both come out as
    // UTF-8 with CR LF.
    EXPECT_EQ(c.Read_Certificate("utf16.pem"), "A\xC3\xA9\r\n");
    EXPECT_EQ(c.Read_Certificate("ansi.pem"), "caf\xC3\xA9\r\n");
    // A missing file yields its name unchanged, and an empty name yields empty text.
    EXPECT_EQ(c.Read_Certificate("missing.pem"), "missing.pem");
    EXPECT_EQ(c.Read_Certificate(""), "");
    // Only files of the Certificates folder itself are read into the image.
    EXPECT_EQ(c.Read_Certificate("../secret.txt"), "../secret.txt");
    // Neither a name climbing out of the folder nor an absolute path is read; the name itself is
    // returned.
    EXPECT_EQ(c.Read_Certificate((p.dir / "secret.txt").string()), (p.dir / "secret.txt").string());
}

// A project folder received from someone else must not carry the user's
// own files into the device: links that lead out of the project are refused
// by name; links that stay inside it are followed.
TEST(ImageBuild, CertificateLinksLeadingOutOfTheProjectAreRefused) {
    // prepare lays out links in a fresh project; refused is the name the error must contain.
    struct Case {
        const char* name;
        std::function<void(const fs::path& project, const fs::path& outside)> prepare;
        const char* refused; // what the message names; nullptr: the build goes through
    };
    const Case cases[] = {
        {"entry linked to an absolute path",
         [](const fs::path& p, const fs::path& o) { fs::create_symlink(o / "id_rsa", p / "Certificates/ca.pem"); },
         "Certificates/ca.pem"},
        {"entry linked by a relative path",
         [](const fs::path& p, const fs::path&) {
             // A relative link that climbs above the project folder.
             fs::create_symlink("../../outside/id_rsa", p / "Certificates/ca.pem");
         },
         "Certificates/ca.pem"},
        {"entry linked through a link inside the project",
         [](const fs::path& p, const fs::path& o) {
             // A chain: the certificate links to a file inside the project, which itself links
             // outside, so the whole chain is followed to its end.
             fs::create_symlink(o / "id_rsa", p / "hop.pem");
             fs::create_symlink("../hop.pem", p / "Certificates/ca.pem");
         },
         "Certificates/ca.pem"},
        {"folder linked outside",
         [](const fs::path& p, const fs::path& o) {
             fs::remove_all(p / "Certificates");
             writeFile(o / "ca.pem", "SECRET");
             // The whole Certificates folder is a link outside; the error names the folder in
             // quotes.
             fs::create_symlink(o, p / "Certificates");
         },
         "Certificates\""},
        {"entry linked inside the project",
         [](const fs::path& p, const fs::path&) {
             writeFile(p / "shared/ca.pem", "CA\n");
             // A link that ends inside the project is followed, and its text is read.
             fs::create_symlink("../shared/ca.pem", p / "Certificates/ca.pem");
         },
         nullptr},
        {"folder linked inside the project",
         [](const fs::path& p, const fs::path&) {
             fs::remove_all(p / "Certificates");
             writeFile(p / "tls/ca.pem", "CA\n");
             // A relative folder link, resolved from the project folder.
             fs::create_symlink("tls", p / "Certificates");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path project = dir / "PROJECTS/Plant", outside = dir / "outside";
        writeFile(outside / "id_rsa", "SECRET");
        fs::create_directories(project / "Certificates");
        writeFile(project / "ParGen.xml", parGenXml(el("TLS_Server_Auth_Certificate", "ca.pem")));
        c.prepare(project, outside);
        ImageCompiler compiler(project);
        // Accepted cases must find the certificate text, with CR LF, in bank 2.
        if (!c.refused) {
            compiler.Build_Image();
            EXPECT_NE(asText(compiler.bank2()).find("CA\r\n"), std::string::npos);
            continue;
        }
        try {
            compiler.Build_Image();
            ADD_FAILURE() << "the link was followed";
        } catch (const Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.refused), std::string::npos) << what;
            EXPECT_NE(what.find("outside the project folder"), std::string::npos) << what;
        }
        // Refused cases leave no bank 2.
        EXPECT_TRUE(compiler.bank2().empty());
    }

    // The project folder itself may be reached through a link.
    ImageProject p;
    p.parGen(el("TLS_Server_Auth_Certificate", "ca.pem"));
    p.certificate("ca.pem", "CA\n");
    TempDir links;
    // Linking the project folder itself is allowed, since links are judged against the project
    // folder as reached.
    fs::create_symlink(p.dir.path(), links / "Plant");
    ImageCompiler viaLink(links / "Plant");
    viaLink.Build_Image();
    EXPECT_NE(asText(viaLink.bank2()).find("CA\r\n"), std::string::npos);
}

TEST(ImageBuild, TlsMaterialInTheSection) {
    ImageProject p;
    p.parGen(el("TLS_Enable", "1") + el("TLS_En_Client_Auth", "1") + el("TLS_Client_CA_Certificate", "ca.pem") +
             el("TLS_Client_Auth_Certificate", "client.pem") + el("TLS_Client_Auth_Key", "client.key") +
             el("TLS_Client_Auth_Key_Password", "pw"));
    p.certificate("ca.pem", "CA\n");
    p.certificate("client.pem", "CERT\n");
    p.certificate("client.key", "KEY\n");
    const ImageCompiler c = p.build();
    // The MQTT section starts after the 49152-byte (0xC000) rule table.
    const std::string s = asText(c.bank2()).substr(0xC000);
    // Strings from 221: client cert (7), key (6), key password (3), CA (5).
    EXPECT_EQ(s.substr(221), "CERT\r\n" + std::string(1, '\0') + "KEY\r\n" + '\0' + "pw" + '\0' + "CA\r\n" + '\0');
    // Compared as hex so a differing byte is easy to see.
    EXPECT_EQ(toHex(s.substr(137, 28)), toHex(hex("01 00 00 00 DD C0 08 00 06 00 00 00 E4 C0 08 00 05 00 00 00"
                                                  "00 00 00 00 EA C0 08 00")));
    EXPECT_EQ(toHex(s.substr(212, 8)), toHex(hex("ED C0 08 00 04 00 00 00")));
}

TEST(BankFiles, WrittenIntoANewBinFolderAndFailuresReported) {
    ImageProject p;
    ImageCompiler c(p.dir.path());
    // Write_Bank_Files before any Build_Image throws.
    EXPECT_THROW(c.Write_Bank_Files(), Error); // nothing built yet
    c.Build_Image();
    c.Write_Bank_Files();
    // Sizes of the default build: a 2048-byte block and 49152 + 221 bytes.
    EXPECT_EQ(fs::file_size(p.dir / "bin/bank1.bin"), 2048u);
    EXPECT_EQ(fs::file_size(p.dir / "bin/bank2.bin"), 49373u);

    ImageProject blocked;
    // A plain file named bin stands where the folder would be created, so saving must fail with an
    // Error.
    writeFile(blocked.dir / "bin", "a file where the folder should be");
    ImageCompiler b(blocked.dir.path());
    b.Build_Image();
    EXPECT_THROW(b.Write_Bank_Files(), Error);
}

} // namespace
