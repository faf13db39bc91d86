/*
 * Turns an UpdateJob into the text of the update job file. updateJobXml picks the transfer steps
 * for the job's option, writes the fixed root fields and the protection set that protectionsFor
 * picks, then adds one Operation per step through addOperation. StringWriter gathers pugixml's
 * output into one string, and writeUpdateJob hands that string to writeFileAtomic. Only the last
 * step of each option sets goToAppAfter.
 */
#include "update/UpdateJob.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"

#include <pugixml.hpp>
#include <vector>

namespace tessivor::update {

namespace fs = std::filesystem;

namespace {

enum class Transfer { Firmware, Bank1, Bank2 };

// One transfer of a job, and whether the device returns to its application after it; in every
// option only the final step sets that flag.
struct Step {
    Transfer transfer;
    bool goToAppAfter;
};

// The element is created even when the text is empty, and the save format then writes it as a
// start and an end tag.
void add(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

// Only the file, the start address and four flags change between operations, and each of them
// follows the transfer kind or the job. Firmware comes from masterDir with Bank_Type "1" and
// Write_CSS "1"; either bank comes from the project's bin files with "2" and "0". Every other
// field is the same in each operation.
void addOperation(pugi::xml_node operations, const UpdateJob& job, Step step) {
    const bool firmware = step.transfer == Transfer::Firmware;
    fs::path file;
    const char* start = nullptr;
    switch (step.transfer) {
    case Transfer::Firmware:
        file = job.masterDir / kFirmwareImageName;
        start = "0x8000";
        break;
    case Transfer::Bank1:
        file = ProjectFiles(job.projectDir).bank1();
        start = "0x07000";
        break;
    case Transfer::Bank2:
        file = ProjectFiles(job.projectDir).bank2();
        start = "0x80000";
        break;
    }
    pugi::xml_node op = operations.append_child("Operation");
    add(op, "Ope_Protection_Enabled", "");
    add(op, "Ope_GoToBoot_Before", "0");
    add(op, "Ope_GoToApp_Before", "0");
    add(op, "Ope_IP_Address", "");
    add(op, "Ope_Port", "2008");
    add(op, "Ope_Port_Sec", "2007");
    add(op, "Ope_Erase_Memory", "0");
    add(op, "Ope_FileName", file.string());
    add(op, "Ope_Start_Address", start);
    add(op, "Ope_Memory_Type", "0");
    add(op, "Ope_Bank_Type", firmware ? "1" : "2");
    add(op, "Ope_Read_Back", job.readBack ? "1" : "0");
    add(op, "Ope_Write_CSS", firmware ? "1" : "0");
    add(op, "Ope_Address_CSS", "0x07A00");
    add(op, "Ope_Command_CSS", "0x02");
    add(op, "Ope_Write_Internal_Data", "0");
    add(op, "Ope_WID_Address", "0x07810");
    add(op, "Ope_WID_Command", "0x02");
    add(op, "Ope_WID_Data", "0x00, 0x00, 0x00, 0x01");
    add(op, "Ope_GoToApp_After", step.goToAppAfter ? "1" : "0");
}

// pugixml may call write several times per save, so each chunk is appended in order to build the
// whole document.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

// Only a type of exactly 1 selects the MS/TP set; 0, 2 or any other value gets the BACnet/IP set.
const ProtectionSet& protectionsFor(int bacnetType) {
    return bacnetType == 1 ? kProtectionsBacnetMstp : kProtectionsBacnetIp;
}

std::string updateJobXml(const UpdateJob& job) {
    // For example, option 2 gives two steps, Bank1 then Bank2, and only Bank2 returns the device
    // to its application. An unknown option throws here, before any XML is built.
    std::vector<Step> steps;
    switch (job.option) {
    case kFirmwareAndConfiguration:
        steps = {{Transfer::Firmware, false}, {Transfer::Bank1, false}, {Transfer::Bank2, true}};
        break;
    case kFirmwareOnly: steps = {{Transfer::Firmware, true}}; break;
    case kConfigurationOnly: steps = {{Transfer::Bank1, false}, {Transfer::Bank2, true}}; break;
    default: throw Error("Unknown update option " + std::to_string(job.option));
    }

    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    add(root, "Version", "1000");
    add(root, "Title", "Nalvor - RM48260 Ethernet Update");
    add(root, "IP_Address_Dev", job.address);
    add(root, "Application_Port", "10000");
    add(root, "Boot_Port", "2008");
    add(root, "Boot_Port_Sec", "2007");
    add(root, "Address_Protection", "0x07800");
    pugi::xml_node protections = root.append_child("Protections");
    // The codes are written in the order of the set.
    for (std::string_view code : protectionsFor(job.bacnetType)) add(protections, "Protection", std::string(code));
    pugi::xml_node operations = root.append_child("Operations");
    for (const Step& step : steps) addOperation(operations, job, step);

    StringWriter writer;
    // Empty texts are written as a start and an end tag, so that every
    // element of the job reads the same way.
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    return writer.out;
}

// The whole document is built before the write starts, so an unknown option throws without
// touching the file.
void writeUpdateJob(const UpdateJob& job, const fs::path& file) { writeFileAtomic(file, updateJobXml(job)); }

} // namespace tessivor::update
