/*
 * Builds the modem's set-up text as KEY=value lines, each ending in CR LF: the five SIM 1 lines
 * with bare keys, then, only when the second SIM is on, the same keys with suffix 2 and a SIM line
 * naming the main SIM.
 */
#include "params/ModemText.hpp"

#include "common/Text.hpp"

namespace tessivor::params {

char authTypeCode(std::string_view text) {
    // Upper-casing first makes the match ignore case, so "pap or chap" gives '3' and "None" falls
    // through to '0'.
    const std::string upper = toUpperAscii(text);
    if (upper == "PAP") return '1';
    if (upper == "CHAP") return '2';
    if (upper == "PAP OR CHAP") return '3';
    return '0';
}

std::string modemText(const ModemLines& s) {
    std::string text;
    const auto line = [&text](std::string_view key, std::string_view suffix, std::string_view value) {
        text.append(key).append(suffix).append("=").append(value).append("\r\n");
    };
    const auto sim = [&line](const SimLines& v, std::string_view suffix) {
        line("PIN", suffix, v.pin);
        line("APN", suffix, v.apn);
        line("AUTHTYPE", suffix, std::string(1, v.authType));
        line("USERNAME", suffix, v.userName);
        line("PASSWORD", suffix, v.password);
    };
    sim(s.sim1, "");
    if (s.secondSim) {
        sim(s.sim2, "2");
        line("SIM", "", std::string(1, s.mainSim));
    }
    return text;
}

} // namespace tessivor::params
