// Layout and serialisation of the MQTT section of bank2.bin. The converter
// reads the section in place, so every address stored in it is a converter
// address: the section's base plus the offset assigned here.
#include "image/LittleEndian.hpp"
#include "image/USaveBincc.hpp"

#include <stdexcept>

namespace tessivor::image {

// Gives every text and table of the MQTT section its offset inside the section, and stores the
// section's total length. Write_MQTT_Section lays the bytes out in exactly this order, so a field
// added here must go in at the same point there. Offsets 0 to 219 hold the fixed part and 220
// holds the shared empty-string zero, so placement starts at 221.
void ImageCompiler::Assign_MQTT_Offsets() {
    TMQTT& m = mqtt_;
    // Sizes are counted in 64 bits; the build refuses a section that does not
    // fit bank 2 before any address is used.
    std::uint64_t o = kMqttFixedPartSize + 1;
    // An empty plain text shares the zero byte at offset 220 and takes no room. A non-empty one
    // gets the next offset and takes its bytes plus a zero. Example: "broker" as the first text
    // gets 221 and moves the next offset to 228.
    const auto plain = [&](const std::string& s, std::uint32_t& address, std::uint32_t* length) {
        if (s.empty()) {
            address = kMqttEmptyStringOffset;
            if (length) *length = 0;
        } else {
            address = static_cast<std::uint32_t>(o);
            if (length) *length = static_cast<std::uint32_t>(s.size());
            o += s.size() + 1;
        }
    };
    // Unlike a plain text, an empty reference gets address 0 and length 0. A non-empty one is
    // placed like a plain text, with Len counting its bytes without the zero.
    const auto ref = [&](TMQTTString& r) {
        if (r.CString.empty()) {
            r.Address = 0;
            r.Len = 0;
        } else {
            r.Address = static_cast<std::uint32_t>(o);
            r.Len = static_cast<std::int32_t>(r.CString.size());
            o += r.CString.size() + 1;
        }
    };

    // This is the order in which cstr writes the texts after the fixed part; changing one order
    // without the other makes addresses point into the wrong text.
    plain(m.Server_Address, m.Server_Address_Add, nullptr);
    ref(m.Connect_Data.ClientID);
    ref(m.Connect_Data.Will.TopicName);
    ref(m.Connect_Data.Will.WillMessage);
    ref(m.Connect_Data.Username);
    ref(m.Connect_Data.Password);
    plain(m.TLS_Server_Cert, m.TLS_Server_Cert_Add, &m.TLS_Server_Cert_Len);
    plain(m.TLS_Client_Cert, m.TLS_Client_Cert_Add, &m.TLS_Client_Cert_Len);
    plain(m.TLS_Client_Key, m.TLS_Client_Key_Add, &m.TLS_Client_Key_Len);
    plain(m.TLS_Client_Key_Pass, m.TLS_Client_Key_Add_Pass, nullptr);
    plain(m.NTP_Server_Address, m.NTP_Server_Address_Add, nullptr);
    ref(m.onconnect.topicName);
    ref(m.onconnect.conn_message);
    ref(m.topic_answer_dali);
    plain(m.TLS_CA_Cert, m.TLS_CA_Cert_Add, &m.TLS_CA_Cert_Len);

    // Subscription layout: a 12-byte reference per topic filter, then the filter texts, then one
    // 4-byte QoS per filter, then one 27-byte record per subscription, then the records' template
    // texts. The QoS and record lists are taken to have one entry per filter.
    const std::uint64_t subs = m.Topic_Filters.size();
    if (subs > 0) {
        m.Topic_Filters_Add = static_cast<std::uint32_t>(o);
        m.Topic_Filter_Count = static_cast<std::int32_t>(subs);
        // The reference array is reserved before the filter texts are placed, so the texts land
        // right after it.
        o += kMqttStringRefSize * subs;
        for (TMQTTString& t : m.Topic_Filters) ref(t);
        m.Topic_Filter_QoS_Add = static_cast<std::uint32_t>(o);
        // Example: with 2 filters and the next offset at 300, the QoS words sit at 300, the
        // records at 308, and the next offset becomes 300 + 8 + 54 = 362.
        m.Subscribe_Data_Add = static_cast<std::uint32_t>(o + 4 * subs);
        o += 4 * subs + kMqttSubscribeRecordSize * subs;
        for (TMQTT_Subscribe_Data& d : m.Subscribe_Data) {
            plain(d.Input_Template, d.Input_Template_Add, nullptr);
            plain(d.Output_Template, d.Output_Template_Add, nullptr);
        }
    } else {
        // With no subscriptions all subscription addresses are 0, which the writer still turns
        // into the base.
        m.Topic_Filter_Count = 0;
        m.Topic_Filters_Add = 0;
        m.Topic_Filter_QoS_Add = 0;
        m.Subscribe_Data_Add = 0;
    }

    // Publish layout: one 49-byte record per topic, then each record's description, topic, input
    // and output template texts, in that order.
    const std::uint64_t pubs = m.Publish_Data.size();
    if (pubs > 0) {
        m.Publish_Data_Add = static_cast<std::uint32_t>(o);
        m.Publish_Topic_Count = static_cast<std::int32_t>(pubs);
        o += kMqttPublishRecordSize * pubs;
        for (TMQTT_Publish_Data& d : m.Publish_Data) {
            plain(d.Description, d.Desc_Add, nullptr);
            ref(d.Publish_Topic);
            plain(d.Input_Template, d.Input_Template_Add, nullptr);
            plain(d.Output_Template, d.Output_Template_Add, nullptr);
        }
    } else {
        m.Publish_Data_Add = 0;
        m.Publish_Topic_Count = 0;
    }
    mqttSectionLength_ = o;
}

// Writes the section at `position` in bank2, turning each stored offset into a converter address
// by adding `base`, and returns the position after the last byte written. Assign_MQTT_Offsets must
// have run on the same mqtt_ first. A bank too short for the section makes LeWriter throw
// std::logic_error.
std::size_t ImageCompiler::Write_MQTT_Section(std::uint32_t base, std::size_t position,
                                              std::span<std::uint8_t> bank2) const {
    const TMQTT& m = mqtt_;
    const TMQTTPacket_ConnectData& cd = m.Connect_Data;
    LeWriter w(bank2, position);
    // A plain address: the base is always added (offset 0 gives the base).
    const auto addr = [&](std::uint32_t offset) { w.u32(base + offset); };
    // A string reference: address, length, address; 0 for an empty string.
    const auto ref = [&](const TMQTTString& s) {
        // Only a zero address stays 0, so an empty reference is written as three zero words
        // whatever the base.
        const std::uint32_t a = s.Address ? base + s.Address : 0;
        w.u32(a);
        w.u32(static_cast<std::uint32_t>(s.Len));
        w.u32(a);
    };
    // A string's UTF-8 bytes and its zero; nothing for an empty one.
    const auto cstr = [&](const std::string& s) {
        if (s.empty()) return;
        w.text(s);
        w.u8(0);
    };

    w.u32(m.Mode);
    w.u32(m.Time_Poll);
    addr(m.Server_Address_Add);
    w.u16(m.Server_Port);
    w.bytes(cd.Struct_ID, 4);
    w.u32(static_cast<std::uint32_t>(cd.Struct_Version));
    w.u8(cd.MQTTVersion);
    ref(cd.ClientID);
    w.u16(cd.KeepAliveInterval);
    w.u8(cd.CleanSession);
    w.u8(cd.WillFlag);
    w.bytes(cd.Will.Struct_ID, 4);
    w.u32(static_cast<std::uint32_t>(cd.Will.Struct_Version));
    ref(cd.Will.TopicName);
    ref(cd.Will.WillMessage);
    w.u8(cd.Will.Retained);
    w.u8(cd.Will.QoS);
    ref(cd.Username);
    ref(cd.Password);
    w.u32(static_cast<std::uint32_t>(m.Topic_Filter_Count));
    addr(m.Topic_Filters_Add);
    addr(m.Topic_Filter_QoS_Add);
    addr(m.Subscribe_Data_Add);
    w.u32(static_cast<std::uint32_t>(m.Publish_Topic_Count));
    addr(m.Publish_Data_Add);
    w.u32(m.TLS_Flag);
    w.u32(m.TLS_Server_Authentication);
    addr(m.TLS_Server_Cert_Add);
    w.u32(m.TLS_Server_Cert_Len);
    w.u32(m.TLS_Client_Authentication);
    addr(m.TLS_Client_Cert_Add);
    w.u32(m.TLS_Client_Cert_Len);
    addr(m.TLS_Client_Key_Add);
    w.u32(m.TLS_Client_Key_Len);
    w.u32(m.TLS_Client_Key_Password);
    addr(m.TLS_Client_Key_Add_Pass);
    addr(m.NTP_Server_Address_Add);
    w.u32(m.NTP_Server_Poll);
    w.u8(m.onconnectFlag);
    ref(m.onconnect.topicName);
    ref(m.onconnect.conn_message);
    w.u8(m.onconnect.reteined);
    w.u8(m.onconnect.qos);
    ref(m.topic_answer_dali);
    addr(m.TLS_CA_Cert_Add);
    w.u32(m.TLS_CA_Cert_Len);
    // The writes above add up to 220 bytes. A field added to or removed from the fixed part trips
    // this check unless kMqttFixedPartSize and the starting offset move with it.
    if (w.position() != position + kMqttFixedPartSize) throw std::logic_error("MQTT fixed part has the wrong size");
    w.u8(0); // the empty string at offset 220

    // These are the texts in the order Assign_MQTT_Offsets placed them. Empty ones write nothing,
    // because they point at offset 220 or have address 0.
    cstr(m.Server_Address);
    cstr(cd.ClientID.CString);
    cstr(cd.Will.TopicName.CString);
    cstr(cd.Will.WillMessage.CString);
    cstr(cd.Username.CString);
    cstr(cd.Password.CString);
    cstr(m.TLS_Server_Cert);
    cstr(m.TLS_Client_Cert);
    cstr(m.TLS_Client_Key);
    cstr(m.TLS_Client_Key_Pass);
    cstr(m.NTP_Server_Address);
    cstr(m.onconnect.topicName.CString);
    cstr(m.onconnect.conn_message.CString);
    cstr(m.topic_answer_dali.CString);
    cstr(m.TLS_CA_Cert);

    if (!m.Topic_Filters.empty()) {
        // The write order is references, their texts, QoS words, 27-byte records
        // (4+4+4+4+4+4+2+1), then templates, matching the offsets assigned.
        for (const TMQTTString& t : m.Topic_Filters) ref(t);
        for (const TMQTTString& t : m.Topic_Filters) cstr(t.CString);
        for (std::int32_t q : m.Topic_Filter_QoS) w.u32(static_cast<std::uint32_t>(q));
        for (const TMQTT_Subscribe_Data& d : m.Subscribe_Data) {
            w.u32(d.Position);
            w.u32(d.Length);
            w.u32(d.Type_SubData);
            addr(d.Input_Template_Add);
            addr(d.Output_Template_Add);
            w.u32(d.IP_Address);
            w.u16(d.Port);
            w.u8(d.Proto);
        }
        for (const TMQTT_Subscribe_Data& d : m.Subscribe_Data) {
            cstr(d.Input_Template);
            cstr(d.Output_Template);
        }
    }

    if (!m.Publish_Data.empty()) {
        // Each record is 49 bytes: a 4-byte description address, a 12-byte topic reference, 1 byte
        // Retained, then 4+4+4+4+4+2+2+4+4.
        for (const TMQTT_Publish_Data& d : m.Publish_Data) {
            addr(d.Desc_Add);
            ref(d.Publish_Topic);
            w.u8(d.Retained);
            w.u32(static_cast<std::uint32_t>(d.QoS));
            addr(d.Input_Template_Add);
            addr(d.Output_Template_Add);
            w.u32(d.Source_IP_Address);
            w.u32(d.Position);
            w.u16(d.Length);
            w.u16(d.Type_Data);
            w.u32(d.Timer);
            w.u32(d.Options);
        }
        for (const TMQTT_Publish_Data& d : m.Publish_Data) {
            cstr(d.Description);
            cstr(d.Publish_Topic.CString);
            cstr(d.Input_Template);
            cstr(d.Output_Template);
        }
    }
    return w.position();
}

} // namespace tessivor::image
