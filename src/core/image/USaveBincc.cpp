#include "image/USaveBincc.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "lang/StringTable.hpp"
#include "params/MasterType.hpp"

#include <stdexcept>

namespace tessivor::image {

namespace fs = std::filesystem;

ImageCompiler::ImageCompiler(fs::path projectDir)
    : files_(std::move(projectDir)), bank1_(kParameterBlockSize), bank2_(kBank2BufferSize) {}

void ImageCompiler::Init_Parameter_Block() { block_.Init_Parameter_Block(); }

std::size_t ImageCompiler::Store_Parameter_Block(std::size_t position, std::span<std::uint8_t> bank1) {
    return block_.Store_Parameter_Block(position, bank1);
}

void ImageCompiler::Build_Image() {
    // Nothing of an earlier build may be saved once a new one has started.
    bank1Length_ = 0;
    bank2Length_ = 0;
    // Only ParGen.xml sets the BACnet type; without it the build is BACnet/IP.
    bacnetType_ = params::kDefaultMasterType;

    Init_Parameter_Block();
    Clear_BACnet_Table();
    Init_MQTT();
    Read_ParGen();
    Read_BACnet_Access();
    Read_MQTT_Topics();

    if (mqttSectionLength_ > kMaxMqttSectionSize)
        throw Error(lang::say(
            6450, {quoted(projectDir()), std::to_string(mqttSectionLength_), std::to_string(kMaxMqttSectionSize)}));

    block_.setU32(pb::BACnet_Table_Address, kBACnet_Table_Address);
    block_.setU32(pb::MQTT_Section_Address, kMQTT_Section_Address);
    std::size_t position = Write_BACnet_Table(0, bank2_);
    position = Write_MQTT_Section(kMQTT_Section_Address, position, bank2_);
    if (position != kMqttSectionOffset + mqttSectionLength_)
        throw std::logic_error("MQTT section written with another length than laid out");
    const std::size_t length1 = Store_Parameter_Block(0, bank1_);

    bank1Length_ = length1;
    bank2Length_ = position;
}

void ImageCompiler::Write_Bank_Files() const {
    if (bank1Length_ == 0 || bank2Length_ == 0) throw Error(lang::say(6451));
    // The bin folder is made when missing, the project folder never: a
    // project deleted while it was open stays deleted.
    std::error_code ec;
    if (!std::filesystem::is_directory(projectDir(), ec)) throw Error(lang::say(6452, {quoted(projectDir())}));
    const auto view = [](std::span<const std::uint8_t> s) {
        return std::string_view(reinterpret_cast<const char*>(s.data()), s.size());
    };
    // The two files are one image: an update must never find a new
    // bank1.bin beside an old bank2.bin, so they are replaced together.
    const FolderFile banks[] = {
        {bank1File().filename().string(), view(bank1())},
        {bank2File().filename().string(), view(bank2())},
    };
    writeFilesTogether(bank1File().parent_path(), banks);
}

} // namespace tessivor::image
