#pragma once
// The key=value text the converter's GSM / GPRS / LTE modem is set up with.
// The image compiler stores it in the parameter block and the parameter
// check bounds its length; both build it from what the image takes of the
// GSM elements (ParGenImage.hpp).
#include <string>
#include <string_view>

namespace tessivor::params {

// The values of one SIM, the authentication type as its code.
struct SimLines {
    std::string pin, apn;
    char authType = '0';
    std::string userName, password;
};

struct ModemLines {
    SimLines sim1;
    bool secondSim = false;
    SimLines sim2;
    char mainSim = '1'; // '1' or '2'
};

// The code the modem receives for an authentication type: the text in
// upper case, "NONE" "0", "PAP" "1", "CHAP" "2", "PAP OR CHAP" "3",
// anything else "0".
char authTypeCode(std::string_view text);

// The SIM 1 lines; when the second SIM is enabled the SIM 2 lines and the
// main-SIM line. Every line ends with CR LF; no terminating NUL.
std::string modemText(const ModemLines& lines);

} // namespace tessivor::params
