/*
 * Tests ParGenEditor, which loads ParGen.xml into its values with show or open, checks and writes
 * them with ok, and copies certificates into the project with importCertificate. show reports a
 * LoadStatus and which values it would replace, and it must be called before ok or
 * importCertificate. ok shows a refusal through the dialogs and writes nothing, or writes
 * parGenXml of the values, first keeping a file that failed to load as a backup. Imported
 * certificates stay undoable until ok: discard removes new copies and gives replaced files their
 * earlier content. isModified compares the values with those last loaded or saved.
 */
#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include "common/Error.hpp"
#include "common/ProjectFiles.hpp"
#include "params/ParGenEditor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tessivor;
using namespace tessivor::params;
using tessivor::test::readFile;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace fs = std::filesystem;

namespace {

// A value set before show is kept: the new values are made from the current ones, as
// newParGenValues(e.values) shows.
TEST(ParGenEditor, NewProjectChangeAndOk) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    ParGenEditor e;
    e.values.setText("E_MQTT_Reprogram_Topic", "kept");
    // No ParGen.xml in the folder gives Missing, not Failed.
    EXPECT_EQ(e.show(files.parGen()).status, LoadStatus::Missing);
    EXPECT_EQ(e.values, newParGenValues(e.values));
    EXPECT_EQ(e.values.text("E_MQTT_Reprogram_Topic"), "kept");

    // A new project passes its own check: the first OK saves.
    EXPECT_EQ(e.problems(), Problems{});
    ScriptedDialogs dialogs;
    e.values.setText("E_NTP_Poll_Time", "");
    // The refusal is shown as the only dialog and no file is created.
    const auto refused = e.ok(files.parGen(), dialogs);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->messageRow, 618);
    // The refusal names the control, E_NTP_Poll_Time, as its field.
    EXPECT_EQ(refused.refusal->field, "E_NTP_Poll_Time");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{refused.refusal->text});
    EXPECT_FALSE(fs::exists(files.parGen()));

    e.values.setText("E_NTP_Poll_Time", "60");
    const auto ok = e.ok(files.parGen(), dialogs);
    EXPECT_TRUE(ok.saved);
    // No backup, since no file stood at the path before.
    EXPECT_FALSE(ok.backup);
    // The saved file is exactly what parGenXml produces for the current values.
    EXPECT_EQ(readFile(files.parGen()), parGenXml(e.values));
}

// A character the file cannot hold is refused at OK, before anything is written.
TEST(ParGenEditor, OkRefusesTextAFileCannotHold) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    ParGenEditor e;
    e.show(files.parGen());
    e.values.setText("E_NTP_Poll_Time", "60");
    // The literal is split so that each \x escape ends where intended; written as one string, the
    // hex digits of "\x01cret" would run on into "c".
    e.values.setText("E_MQTT_Password", "se\x7F"
                                        "\x01"
                                        "cret");
    ScriptedDialogs dialogs;
    const auto ok = e.ok(files.parGen(), dialogs);
    ASSERT_TRUE(ok.refusal);
    // Only U+0001 is named: the 0x7F before it is not refused.
    EXPECT_EQ(ok.refusal->text,
              "The element MQTT_Password holds the character U+0001, which a project file cannot hold");
    // Here the field is the element name, without the E_ prefix of the control.
    EXPECT_EQ(ok.refusal->field, "MQTT_Password");
    EXPECT_FALSE(fs::exists(files.parGen()));
}

TEST(ParGenEditor, CertificateImportFillsItsBox) {
    TempDir dir;
    // The project is a subfolder, so Downloads lies outside it and the file is really copied.
    const ProjectFiles files(dir / "Plant");
    writeFile(dir / "Downloads" / "ca.pem", "CA");
    ParGenEditor e;
    e.show(files.parGen());
    ScriptedDialogs dialogs;
    EXPECT_EQ(e.importCertificate(files.dir, "E_TLS_CA_Cert", dir / "Downloads" / "ca.pem", dialogs), "ca.pem");
    EXPECT_EQ(e.values.text("E_TLS_CA_Cert"), "ca.pem");
    EXPECT_EQ(readFile(files.certificates() / "ca.pem"), "CA");
    // A missing file gives an empty result and leaves the box untouched.
    EXPECT_FALSE(e.importCertificate(files.dir, "E_TLS_Server_Cert", dir / "Downloads" / "none.pem", dialogs));
    EXPECT_EQ(e.values.text("E_TLS_Server_Cert"), "");
}

// Cancel after "...": what the editor copied into the project goes again;
// a file that was there before gets its content back. OK keeps both.
TEST(ParGenEditor, DiscardTakesTheCopiedCertificatesOutAgain) {
    // client.key exists before the imports, so it must be given back; server.pem is picked from
    // the folder itself.
    TempDir dir;
    const ProjectFiles files(dir / "Plant");
    writeFile(dir / "Downloads" / "ca.pem", "new CA");
    writeFile(dir / "Downloads" / "client.key", "new key");
    writeFile(files.certificates() / "client.key", "old key");
    writeFile(files.certificates() / "server.pem", "server");
    ParGenEditor e;
    e.show(files.parGen());
    EXPECT_FALSE(e.isModified());
    ScriptedDialogs dialogs; // answers Yes: overwrite
    ASSERT_TRUE(e.importCertificate(files.dir, "E_TLS_CA_Cert", dir / "Downloads" / "ca.pem", dialogs));
    ASSERT_TRUE(e.importCertificate(files.dir, "E_TLS_Client_Cert_Key", dir / "Downloads" / "client.key", dialogs));
    // Picked twice: the file is given back as it was before the first time.
    ASSERT_TRUE(e.importCertificate(files.dir, "E_TLS_Client_Cert_Key", dir / "Downloads" / "client.key", dialogs));
    // A file picked from the folder itself is not copied: nothing to undo.
    ASSERT_TRUE(e.importCertificate(files.dir, "E_TLS_Server_Cert", files.certificates() / "server.pem", dialogs));
    // After both picks the folder holds the new content.
    EXPECT_EQ(readFile(files.certificates() / "client.key"), "new key");
    // The imports alone mark the editor as modified.
    EXPECT_TRUE(e.isModified());

    // discard deletes the new ca.pem, restores the content of client.key with owner read and write
    // only, and leaves server.pem.
    e.discard();
    EXPECT_FALSE(fs::exists(files.certificates() / "ca.pem"));
    EXPECT_EQ(readFile(files.certificates() / "client.key"), "old key");
    EXPECT_EQ(fs::status(files.certificates() / "client.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(files.certificates() / "server.pem"), "server");
    // The first discard empties the record of copies, so a second one finds nothing to undo.
    e.discard(); // a second time changes nothing
    EXPECT_EQ(readFile(files.certificates() / "client.key"), "old key");

    // After OK the copies belong to the project.
    e.show(files.parGen());
    ASSERT_TRUE(e.importCertificate(files.dir, "E_TLS_CA_Cert", dir / "Downloads" / "ca.pem", dialogs));
    e.values.setText("E_NTP_Poll_Time", "60");
    ASSERT_TRUE(e.ok(files.parGen(), dialogs).saved);
    // After a save the values match the file again.
    EXPECT_FALSE(e.isModified());
    // Once OK has saved, the copy is no longer undone.
    e.discard();
    EXPECT_EQ(readFile(files.certificates() / "ca.pem"), "new CA");
}

// isModified compares the values with those loaded, not whether anything was typed.
TEST(ParGenEditor, KnowsWhetherAValueDiffersFromTheFile) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    ParGenEditor e;
    e.open(files.parGen());
    EXPECT_FALSE(e.isModified());
    e.values.setText("E_NTP_Poll_Time", "61");
    EXPECT_TRUE(e.isModified());
    // Putting back the value that was loaded counts as unchanged.
    e.values.setText("E_NTP_Poll_Time", newParGenValues().text("E_NTP_Poll_Time"));
    EXPECT_FALSE(e.isModified());
    // A file the window cannot read opens with the New values, unchanged.
    writeFile(files.parGen(), "<Par_Gen><NTP_Poll_Time>");
    e.values.setText("E_NTP_Poll_Time", "61");
    // Unlike show, open does not keep the values after a failed load: the 61 is dropped and the
    // editor reports no change.
    EXPECT_EQ(e.open(files.parGen()).status, LoadStatus::Failed);
    EXPECT_FALSE(e.isModified());
}

// A file the window cannot read is reported and, should OK be pressed all
// the same, kept as ParGen.xml.bak before it is replaced, or left alone
// when it cannot even be copied.
TEST(ParGenEditor, FailedLoadKeepsTheValuesAndTheOriginal) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    const std::string broken = "<Par_Gen>\n<NTP_Poll_Time>60</NTP_Poll>\n</Par_Gen>";
    writeFile(files.parGen(), broken);
    ParGenEditor e;
    e.values = newParGenValues();
    e.values.setText("E_NTP_Poll_Time", "30");
    const LoadResult load = e.show(files.parGen());
    EXPECT_EQ(load.status, LoadStatus::Failed);
    EXPECT_EQ(load.line, 2);
    EXPECT_NE(load.message.find(files.parGen().string()), std::string::npos) << load.message;
    EXPECT_NE(load.message.find("line 2"), std::string::npos) << load.message;
    // The values typed before show stay, so OK can still save them.
    EXPECT_EQ(e.values.text("E_NTP_Poll_Time"), "30");
    // loadIncomplete stays set until a save replaces the file.
    EXPECT_TRUE(e.loadIncomplete());

    ScriptedDialogs dialogs;
    const auto ok = e.ok(files.parGen(), dialogs);
    ASSERT_TRUE(ok.saved);
    // The backup holds the broken text byte for byte.
    ASSERT_TRUE(ok.backup);
    EXPECT_EQ(readFile(*ok.backup), broken);
    EXPECT_FALSE(e.loadIncomplete());

    TempDir loopDir;
    const ProjectFiles loop(loopDir.path());
    // A link to its own name loops: show reports Failed and ok throws rather than replacing it.
    fs::create_symlink(kParGenFileName, loop.parGen());
    EXPECT_EQ(e.show(loop.parGen()).status, LoadStatus::Failed);
    EXPECT_THROW(e.ok(loop.parGen(), dialogs), Error);
    // The loop is left in place, still a link.
    EXPECT_TRUE(fs::is_symlink(loop.parGen()));
}

} // namespace
