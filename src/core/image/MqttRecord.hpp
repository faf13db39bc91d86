#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::image {

// The in-memory MQTT configuration that becomes the MQTT section of
// bank2.bin. Texts are UTF-8. Address fields hold offsets inside the section
// until the section writer adds the section's converter address.

// A string reference: serialised as address, length, address (12 bytes).
struct TMQTTString {
    std::string CString;
    std::uint32_t Address = 0; // 0 when the string is empty
    std::int32_t Len = 0;      // UTF-8 bytes without the terminating zero
};

struct TMQTTPacket_WillOption {
    char Struct_ID[4] = {'M', 'Q', 'T', 'W'};
    std::int32_t Struct_Version = 0;
    TMQTTString TopicName;
    TMQTTString WillMessage;
    std::uint8_t Retained = 0;
    std::uint8_t QoS = 0;
};

struct TMQTTPacket_ConnectData {
    char Struct_ID[4] = {'M', 'Q', 'T', 'C'};
    std::int32_t Struct_Version = 0;
    std::uint8_t MQTTVersion = 4;
    TMQTTString ClientID;
    std::uint16_t KeepAliveInterval = 0;
    std::uint8_t CleanSession = 0;
    std::uint8_t WillFlag = 0;
    TMQTTPacket_WillOption Will;
    TMQTTString Username;
    TMQTTString Password;
};

struct TMQTTPacket_OnConnectOptions {
    TMQTTString topicName;
    TMQTTString conn_message;
    std::uint8_t reteined = 0;
    std::uint8_t qos = 0;
};

struct TMQTT_Publish_Data {
    std::string Description;
    std::uint32_t Desc_Add = 0;
    TMQTTString Publish_Topic;
    std::uint8_t Retained = 0;
    std::int32_t QoS = 0;
    std::string Input_Template; // always empty in this model
    std::uint32_t Input_Template_Add = 0;
    std::string Output_Template;
    std::uint32_t Output_Template_Add = 0;
    std::uint32_t Source_IP_Address = 0;
    std::uint32_t Position = 0;
    std::uint16_t Length = 0;
    std::uint16_t Type_Data = 0;
    std::uint32_t Timer = 0;
    std::uint32_t Options = 0; // bit 0 on change, bit 1 on command, bit 2 on timer
};

struct TMQTT_Subscribe_Data {
    std::uint32_t Position = 0;
    std::uint32_t Length = 0;
    std::uint32_t Type_SubData = 0;
    std::string Input_Template;
    std::uint32_t Input_Template_Add = 0;
    std::string Output_Template; // always empty in this model
    std::uint32_t Output_Template_Add = 0;
    std::uint32_t IP_Address = 0;
    std::uint16_t Port = 0;
    std::uint8_t Proto = 0;
};

struct TMQTT {
    std::uint32_t Mode = 0;
    std::uint32_t Time_Poll = 0;
    std::string Server_Address;
    std::uint32_t Server_Address_Add = 0;
    std::uint16_t Server_Port = 0;
    TMQTTPacket_ConnectData Connect_Data;
    std::int32_t Topic_Filter_Count = 0;
    std::vector<TMQTTString> Topic_Filters;
    std::uint32_t Topic_Filters_Add = 0;
    std::vector<std::int32_t> Topic_Filter_QoS;
    std::uint32_t Topic_Filter_QoS_Add = 0;
    std::vector<TMQTT_Subscribe_Data> Subscribe_Data;
    std::uint32_t Subscribe_Data_Add = 0;
    std::int32_t Publish_Topic_Count = 0;
    std::vector<TMQTT_Publish_Data> Publish_Data;
    std::uint32_t Publish_Data_Add = 0;
    std::uint32_t TLS_Flag = 0;
    std::uint32_t TLS_Server_Authentication = 0;
    std::string TLS_Server_Cert;
    std::uint32_t TLS_Server_Cert_Len = 0;
    std::uint32_t TLS_Server_Cert_Add = 0;
    std::uint32_t TLS_Client_Authentication = 0;
    std::string TLS_Client_Cert;
    std::uint32_t TLS_Client_Cert_Len = 0;
    std::uint32_t TLS_Client_Cert_Add = 0;
    std::string TLS_Client_Key;
    std::uint32_t TLS_Client_Key_Len = 0;
    std::uint32_t TLS_Client_Key_Add = 0;
    std::uint32_t TLS_Client_Key_Password = 0; // always 0
    std::string TLS_Client_Key_Pass;
    std::uint32_t TLS_Client_Key_Add_Pass = 0;
    std::string NTP_Server_Address;
    std::uint32_t NTP_Server_Address_Add = 0;
    std::uint32_t NTP_Server_Poll = 0;
    std::uint8_t onconnectFlag = 0;
    TMQTTPacket_OnConnectOptions onconnect;
    TMQTTString topic_answer_dali; // always empty in this model
    std::string TLS_CA_Cert;
    std::uint32_t TLS_CA_Cert_Len = 0;
    std::uint32_t TLS_CA_Cert_Add = 0;
};

// Layout of the MQTT section.
inline constexpr std::uint32_t kMqttFixedPartSize = 220;
// Offset of the zero byte that every empty plain text points at.
inline constexpr std::uint32_t kMqttEmptyStringOffset = 220;
inline constexpr std::uint32_t kMqttStringRefSize = 12;
inline constexpr std::uint32_t kMqttSubscribeRecordSize = 27;
inline constexpr std::uint32_t kMqttPublishRecordSize = 49;

// MQTT data type of a topic (mqtt/TopicDataTypes.hpp, compared trimmed and
// in any case): "String" 0, "Int" 1, "Float" 2, "Base64" 3, "SInt" 4,
// anything else 0.
std::uint32_t MQTT_Data_Type_Code(std::string_view text);

// Without the option, every LF and then every CR is removed.
std::string Strip_CR_LF(std::string_view text, bool allowCrLf);

} // namespace tessivor::image
