#include "update/UpdateCheck.hpp"

#include "app/ProjectCheck.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Error.hpp"
#include "image/USaveBincc.hpp"
#include "lang/StringTable.hpp"
#include "update/BootDialog.hpp"

namespace tessivor::update {

std::vector<std::string> problemsBeforeUpdate(const std::filesystem::path& projectDir) {
    std::vector<std::string> problems;
    // Every error of the project's check, as `tessivor-cli check` prints it;
    // warnings do not stop an update.
    const app::ProjectCheck check = app::checkProject(projectDir);
    for (const app::FileCheck& f : check.files)
        for (const Problem& p : f.problems)
            if (p.isError()) problems.push_back(std::string(f.fileName) + ": " + p.text);
    for (const Problem& p : check.build)
        if (p.isError()) problems.push_back(p.text);
    if (!problems.empty()) return problems;

    image::ImageCompiler compiler(projectDir);
    try {
        compiler.Build_Image();
    } catch (const Error& e) {
        problems.push_back(e.what());
        return problems;
    }
    // Where the converter's own Ethernet address and mask land in the block:
    // for BACnet MS/TP the Ethernet page's, else the BACnet master's, with
    // the Ethernet page's as the second interface.
    struct Address {
        std::size_t offset;
        const char* element;
        int row;
    };
    std::vector<Address> addresses;
    if (compiler.BACnet_Master_Type() == 1) {
        addresses = {{image::pb::IP_Address, "Ethernet_IP", texts::AddressZero},
                     {image::pb::Subnet_Mask, "Ethernet_SM", texts::MaskZero}};
    } else {
        addresses = {{image::pb::IP_Address, "BACnet_Master_IP", texts::AddressZero},
                     {image::pb::Subnet_Mask, "BACnet_Master_SM", texts::MaskZero},
                     {image::pb::Ethernet_IP_Address, "Ethernet_IP", texts::AddressZero},
                     {image::pb::Ethernet_Subnet_Mask, "Ethernet_SM", texts::MaskZero}};
    }
    const auto bank1 = compiler.bank1();
    for (const Address& a : addresses) {
        if (bank1[a.offset] == 0 && bank1[a.offset + 1] == 0 && bank1[a.offset + 2] == 0 && bank1[a.offset + 3] == 0)
            problems.push_back(lang::say(a.row, {kParGenFileName, a.element}));
    }
    return problems;
}

std::string updateRefusal(const std::vector<std::string>& problems) {
    std::string text = lang::Msg(texts::ProjectRefused);
    for (const std::string& p : problems) text += "\n- " + p;
    return text;
}

} // namespace tessivor::update
