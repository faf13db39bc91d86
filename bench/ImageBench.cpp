// Cost of compiling a maximal project (1024 BACnet records, 1024 publish and
// 1024 subscribe topics with templates, four certificates) beside the cost of
// parsing its three XML files with pugixml alone.
#include "common/Xml.hpp"
#include "image/USaveBincc.hpp"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The parent folders are made first, so a file under the not yet existing Certificates subfolder
// can be opened; the stream is a temporary, so the file is closed and flushed at the end of the
// statement, and binary mode keeps the text byte for byte.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Wraps a value in one element with no escaping, so a value must not hold XML special characters;
// el("A", "1") gives "<A>1</A>".
std::string el(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

std::string pem(const char* label, int lines) {
    std::string out = std::string("-----BEGIN ") + label + "-----\n";
    for (int i = 0; i < lines; ++i) out += std::string(64, static_cast<char>('A' + i % 26)) + "\n";
    return out + "-----END " + label + "-----\n";
}

// A project as large as the editors allow.
struct MaximalProject {
    // Random folder under the system temp directory; the destructor removes it with everything in
    // it, ignoring errors through the error_code overload.
    fs::path dir;

    MaximalProject() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tessivor-bench-" + std::to_string(rd()));
        // The TLS elements below name the four files written into Certificates next to ParGen.xml,
        // so the compiler finds every certificate it is pointed at.
        std::string pg = "<Par_Gen>";
        pg += el("Eth_Conn_Device_Name", "bench") + el("Eth_Conn_Enable_DNS", "1");
        pg += el("MQTT_Server_URL", "broker.example.com") + el("MQTT_Server_Port", "8883") +
              el("MQTT_Client_ID", "bench-01") + el("MQTT_Username", "user") + el("MQTT_Password", "password");
        pg += el("WiFi_Type", "1") + el("WiFi_SSID", "bench-net") + el("WiFi_PWD", "bench-key");
        pg += el("TLS_Enable", "1") + el("TLS_En_Server_Auth", "1") + el("TLS_Server_Auth_Certificate", "server.pem") +
              el("TLS_En_Client_Auth", "1") + el("TLS_Client_CA_Certificate", "ca.pem") +
              el("TLS_Client_Auth_Certificate", "client.pem") + el("TLS_Client_Auth_Key", "client.key");
        pg += el("NTP_Server_URL", "ntp.example.com") + el("NTP_Poll_Time", "3600");
        pg += el("BACnet_Master_Type", "0") + el("GSM_GPRS_ENABLE_SECOND_SIM", "1");
        pg += "</Par_Gen><!--SW_VERSION = 1.010-->";
        write(dir / "ParGen.xml", pg);
        for (const char* name : {"server.pem", "ca.pem", "client.pem"})
            write(dir / "Certificates" / name, pem("CERTIFICATE", 30));
        write(dir / "Certificates" / "client.key", pem("PRIVATE KEY", 26));

        std::string ba = "<BACnet_Master_Access><BACnet_Read>";
        // Read rules take 2 bytes each at positions i*2 % 1440; for 512 rules that is 0, 2, ...,
        // 1022, so the modulo never wraps here.
        for (int i = 0; i < 512; ++i) {
            const std::string n = std::to_string(i);
            ba += "<row Enable=\"Y\" IP_Address_Slave_ID=\"192.168.1." + std::to_string(i % 250 + 1) +
                  "\" Object_Type=\"Analog Input\" Instance=\"" + n +
                  "\" Property=\"Present Value (85)\" NumByte=\"2\" Enable_Destination=\"Y\" Destination_Network=\"5\""
                  " Destination_Length=\"M2\" Destination_Address=\"12, 7\" PollTime=\"1000\" MaxError=\"3\" "
                  "Position=\"" +
                  std::to_string(i * 2 % 1440) + "\" StartBit=\"0\" Mnemonic=\"Read rule " + n + "\"/>";
        }
        ba += "</BACnet_Read><BACnet_Write>";
        // Write rules repeat the read rules' positions but with NumByte 4, and carry the extra
        // write attributes (Data_Type, Priority, OnChange, OnTimer).
        for (int i = 0; i < 512; ++i) {
            const std::string n = std::to_string(i);
            ba += "<row Enable=\"Y\" IP_Address_Slave_ID=\"192.168.2." + std::to_string(i % 250 + 1) +
                  "\" Object_Type=\"Analog Output\" Data_Type=\"Real\" Instance=\"" + n +
                  "\" Property=\"Present Value (85)\" Priority=\"8\" NumByte=\"4\" Enable_Destination=\"Y\""
                  " Destination_Network=\"7\" Destination_Length=\"6\" Destination_Address=\"192.168.30.5:47808\""
                  " OnChange=\"Y\" OnTimer=\"Y\" PollTime=\"60000\" MaxError=\"3\" Position=\"" +
                  std::to_string(i * 2 % 1440) + "\" StartBit=\"0\" Mnemonic=\"Write rule " + n + "\"/>";
        }
        ba += "</BACnet_Write></BACnet_Master_Access><!--SW_VERSION = 1.010-->";
        write(dir / "BACnet_Master_Access.xml", ba);

        std::string mq = "<MQTT_Set_Topic><MQTT_Publish>";
        // Publish positions i % 1436 run from 0 to 1023 for the 1024 topics; the Template
        // attribute holds a JSON template written with &quot; references and ending in a CR LF
        // given as character references.
        for (int i = 0; i < 1024; ++i) {
            const std::string n = std::to_string(i);
            mq += "<row Topic=\"plant/bench/publish/" + n +
                  "\" Retained=\"N\" QoS=\"1\" DataType=\"Float\" Dimension=\"4\" Position=\"" +
                  std::to_string(i % 1436) +
                  "\" IPAddress=\"\" FormatHex=\"N\" InputTemplate=\"\" Template=\"{&quot;value&quot;:$VALUE$,"
                  "&quot;time&quot;:&quot;$TIME$&quot;,&quot;desc&quot;:&quot;$DESC$&quot;}&#13;&#10;\" OnChange=\"Y\""
                  " OnCMD=\"N\" OnTimer=\"Y\" Time=\"60000\" Mnemonic=\"Publish topic " +
                  n + "\"/>";
        }
        mq += "</MQTT_Publish><MQTT_Subscribe>";
        for (int i = 0; i < 1024; ++i) {
            const std::string n = std::to_string(i);
            // Precedence makes this (i % 1400) * 8; for i = 3 it gives "24", and the same number
            // goes into both placeholders of the subscribe template.
            const std::string bit = std::to_string(i % 1400 * 8);
            mq += "<row Topic=\"plant/bench/subscribe/" + n +
                  "\" Retained=\"N\" QoS=\"1\" DataType=\"Int\" Dimension=\"2\" Position=\"0\" IPAddress=\"\""
                  " Port=\"\" EthType=\"\" InputTemplate=\"\" FormatHex=\"N\" Template=\"{&quot;a&quot;:@x" +
                  bit + ".8@,&quot;b&quot;:@x" + bit + ".8@}\" Mnemonic=\"Subscribe topic " + n + "\"/>";
        }
        mq += "</MQTT_Subscribe><MQTT_Options><Option_Allow_CR_LF>N</Option_Allow_CR_LF></MQTT_Options>"
              "</MQTT_Set_Topic><!--SW_VERSION = 1.010-->";
        write(dir / "MQTT_Set_Topic.xml", mq);
    }
    ~MaximalProject() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const MaximalProject& project() {
    // Built on the first call and removed at program exit, so all four benchmarks read the same
    // folder and its creation is never timed.
    static const MaximalProject p;
    return p;
}

// The three project files parsed by pugixml with the options the compiler uses.
void BM_ParseOnly(benchmark::State& state) {
    // The path is copied once outside the loop; each file gets a fresh document per iteration, so
    // both parsing and freeing the tree are counted.
    const fs::path dir = project().dir;
    for (auto _ : state) {
        for (const char* name : {"ParGen.xml", "BACnet_Master_Access.xml", "MQTT_Set_Topic.xml"}) {
            pugi::xml_document doc;
            // encoding_auto lets pugixml pick the encoding from the byte order mark or
            // declaration.
            const auto result = doc.load_file((dir / name).c_str(), pugi::parse_default, pugi::encoding_auto);
            // Only the status is kept from being optimised away; a failed load is not checked and
            // still counts as an iteration.
            benchmark::DoNotOptimize(result.status);
        }
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// The same three files through the project's XML loader (file read, then parse).
void BM_LoadXmlFiles(benchmark::State& state) {
    const fs::path dir = project().dir;
    for (auto _ : state) {
        for (const char* name : {"ParGen.xml", "BACnet_Master_Access.xml", "MQTT_Set_Topic.xml"}) {
            pugi::xml_document doc;
            tessivor::loadXmlFile(doc, dir / name);
            // Touching the first child keeps the loaded tree from being optimised away.
            benchmark::DoNotOptimize(doc.first_child());
        }
    }
}
BENCHMARK(BM_LoadXmlFiles)->Unit(benchmark::kMillisecond);

// The whole build in memory: reading the files and certificates, filling,
// laying out and serialising both images.
void BM_BuildImage(benchmark::State& state) {
    // The compiler is made once outside the loop, so each iteration times only Build_Image over
    // the same folder.
    tessivor::image::ImageCompiler compiler(project().dir);
    for (auto _ : state) {
        compiler.Build_Image();
        benchmark::DoNotOptimize(compiler.bank2().data());
    }
    // Read after the last iteration, so the counters show the size of the final build.
    state.counters["bank2_bytes"] = static_cast<double>(compiler.bank2().size());
    state.counters["records"] = static_cast<double>(compiler.bacnetRecords().size());
}
BENCHMARK(BM_BuildImage)->Unit(benchmark::kMillisecond);

// Build and save: adds two atomic, flushed file writes.
void BM_BuildAndWrite(benchmark::State& state) {
    tessivor::image::ImageCompiler compiler(project().dir);
    for (auto _ : state) {
        compiler.Build_Image();
        // Runs after Build_Image in each iteration, so the time covers the build and the writes
        // together.
        compiler.Write_Bank_Files();
    }
}
BENCHMARK(BM_BuildAndWrite)->Unit(benchmark::kMillisecond);

} // namespace

// The default main is enough here because no Qt widget is made, unlike the editor benchmarks.
BENCHMARK_MAIN();
