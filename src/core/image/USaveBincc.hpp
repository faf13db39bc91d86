#pragma once
// The configuration image compiler: turns a project's ParGen.xml,
// BACnet_Master_Access.xml and MQTT_Set_Topic.xml (and its Certificates
// folder) into bin/bank1.bin (the parameter block) and bin/bank2.bin (the
// BACnet table followed by the MQTT section).
#include "common/ProjectFiles.hpp"
#include "image/BacnetTable.hpp"
#include "image/MqttRecord.hpp"
#include "image/ParameterBlock.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tessivor::image {

// Converter addresses the image assumes.
inline constexpr std::uint32_t kBank1LoadAddress = 0x07000;
inline constexpr std::uint32_t kBACnet_Table_Address = 0x80000;
inline constexpr std::uint32_t kMQTT_Section_Address = 0x8C000;
inline constexpr std::size_t kBank1BufferSize = 0x20000;
inline constexpr std::size_t kBank2BufferSize = 0x80000;
inline constexpr std::size_t kMqttSectionOffset = kBacnetTableSize;                       // 0xC000
inline constexpr std::size_t kMaxMqttSectionSize = kBank2BufferSize - kMqttSectionOffset; // 475136

// The compiler holds the parameter block, the BACnet table, the MQTT record
// and the bank images of the last build. A build depends only on the
// project's files: every pass starts from its reset.
class ImageCompiler {
public:
    explicit ImageCompiler(std::filesystem::path projectDir);

    const std::filesystem::path& projectDir() const { return files_.dir; }
    const ProjectFiles& files() const { return files_; }
    std::filesystem::path parGenFile() const { return files_.parGen(); }
    std::filesystem::path mqttFile() const { return files_.topics(); }
    std::filesystem::path bacnetFile() const { return files_.access(); }
    std::filesystem::path certificatesDir() const { return files_.certificates(); }
    std::filesystem::path bank1File() const { return files_.bank1(); }
    std::filesystem::path bank2File() const { return files_.bank2(); }

    // Builds both images in memory. Throws tessivor::Error, naming the file
    // and what is wrong, when a project file cannot be read or compiled, or
    // when the project does not fit the image; the previous images are then
    // gone (both lengths 0) so that nothing half-built can be saved.
    void Build_Image();

    // Saves bank1.bin and bank2.bin into the project's bin folder (created
    // when missing) as one step (see writeFilesTogether): a failure or a
    // crash leaves either both old files or both new ones, never a mixed
    // pair. Throws tessivor::Error when there is no complete build to save,
    // a bank file is read-only, or a file cannot be written; both old files
    // are then left as they were.
    void Write_Bank_Files() const;

    // The last build.
    std::span<const std::uint8_t> bank1() const { return {bank1_.data(), bank1Length_}; }
    std::span<const std::uint8_t> bank2() const { return {bank2_.data(), bank2Length_}; }
    const ParameterBlock& parameterBlock() const { return block_; }
    const TMQTT& mqtt() const { return mqtt_; }
    const std::vector<BacnetRecord>& bacnetRecords() const { return records_; }
    std::int32_t BACnet_Master_Type() const { return bacnetType_; }

    // The passes of a build, in the order Build_Image runs them.
    void Init_Parameter_Block();
    void Clear_BACnet_Table();
    void Init_MQTT();
    void Read_ParGen();
    void Read_BACnet_Access();
    void Read_MQTT_Topics();
    void Assign_MQTT_Offsets();
    std::size_t Write_BACnet_Table(std::size_t position, std::span<std::uint8_t> bank2) const;
    std::size_t Write_MQTT_Section(std::uint32_t base, std::size_t position, std::span<std::uint8_t> bank2) const;
    std::size_t Store_Parameter_Block(std::size_t position, std::span<std::uint8_t> bank1);

    // The text of the file `name` in the project's Certificates folder as
    // the converter receives it (params::certificateText).
    std::string Read_Certificate(const std::string& name) const;

    // Length of the MQTT section as laid out by Assign_MQTT_Offsets.
    std::size_t mqttSectionLength() const { return mqttSectionLength_; }

private:
    ProjectFiles files_;
    ParameterBlock block_;
    std::int32_t bacnetType_ = 0;
    std::vector<BacnetRecord> records_;
    TMQTT mqtt_;
    std::size_t mqttSectionLength_ = 0;
    std::vector<std::uint8_t> bank1_;
    std::vector<std::uint8_t> bank2_;
    std::size_t bank1Length_ = 0;
    std::size_t bank2Length_ = 0;
};

} // namespace tessivor::image
