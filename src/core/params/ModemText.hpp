#pragma once
// The key=value text the converter's GSM / GPRS / LTE modem is set up with.
// The image compiler stores it in the parameter block and the parameter
// check bounds its length, so both build it here.
#include <string>
#include <string_view>

namespace tessivor::params {

// The values of one SIM as stored in ParGen.xml (the authentication type as
// its item text).
struct SimSettings {
    std::string_view pin, apn, authType, userName, password;
};

struct ModemSettings {
    SimSettings sim1;
    bool secondSim = false;
    SimSettings sim2;
    std::string_view mainSim; // item text, "SIM 1" or "SIM 2"
};

// The code the modem receives for an authentication type: the text in
// upper case, "NONE" "0", "PAP" "1", "CHAP" "2", "PAP OR CHAP" "3",
// anything else "0".
char authTypeCode(std::string_view text);

// The SIM 1 lines; when the second SIM is enabled the SIM 2 lines and the
// main-SIM line. Every line ends with CR LF; no terminating NUL.
std::string modemText(const ModemSettings& settings);

} // namespace tessivor::params
