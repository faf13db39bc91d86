// tessivor-devsim: a simulated converter on UDP for trying updates on one
// machine. Listens on 127.0.0.1 unless told otherwise.
#include "common/Error.hpp"
#include "common/Text.hpp"
#include "update/DeviceSimulator.hpp"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: tessivor-devsim --state DIR [OPTIONS]\n"
    "\n"
    "A simulated converter: answers the updater Ethernet_Update (and tessivor-cli device-diff\n"
    "and pull) on UDP and keeps its memory in DIR as plain files (bank1.bin, bank2.bin,\n"
    "firmware.bin: exactly the bytes it holds, what a read answers), with the commit state\n"
    "of the configuration pair beside them in commit.txt. A new bank1.bin and bank2.bin\n"
    "replace the old pair only when the updater commits both; an update that stops before\n"
    "leaves the old pair and is reported as interrupted. Memory map: firmware 0x08000 to\n"
    "0x7FFFF (bank 1), bank1.bin 2048 bytes at 0x07000 and bank2.bin up to 512 KiB at\n"
    "0x80000 (bank 2); anything else is refused. After each update session it prints what it\n"
    "received, with the decoded summary of a configuration image. Stops on Ctrl-C, or by the\n"
    "limits below.\n"
    "\n"
    "Options:\n"
    "  --bind ADDRESS        IPv4 address to listen on (default 127.0.0.1)\n"
    "  --app-port N          the application's port (default 10000; 0: any free port)\n"
    "  --boot-port N         the boot loader's port (default 2008; 0: any free port)\n"
    "  --boot-port-sec N     the boot loader's second port (default 2007; 0: any free port)\n"
    "  --variant ip|mstp     which converter variant's protection codes are accepted (default ip)\n"
    "  --loss P              drop each datagram, both ways, with probability P (0 to 1)\n"
    "  --corrupt P           flip one bit of each datagram, both ways, with probability P\n"
    "  --delay MS            send every answer MS milliseconds late\n"
    "  --seed N              seed of the fault injection (default 1)\n"
    "  --wrong-read-back     answer read-back requests with a changed byte\n"
    "  --bad-flash           keep the first byte of every written range wrong (CRC check fails)\n"
    "  --sessions N          stop after N sessions ended by \"go to application\"\n"
    "  --max-time SECONDS    stop after this time in any case\n"
    "\n"
    "When it is ready it prints one line:\n"
    "  ready address=A app_port=N boot_port=N boot_port_sec=N\n"
    "Exit codes: 0 stopped normally, 1 cannot listen or write the state folder, 2 wrong usage.\n";

std::atomic<bool> gStop{false};
extern "C" void onSignal(int) { gStop.store(true); }

int usage(const std::string& why) {
    std::cerr << "tessivor-devsim: " << why << "\n\n" << kUsage;
    return 2;
}

std::optional<double> probability(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return std::nullopt;
    return v;
}

std::optional<tessivor::update::Ipv4> ipv4(const std::string& s) {
    tessivor::update::Ipv4 ip{};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? s.find('.', start) : s.size();
        if (dot == std::string::npos) return std::nullopt;
        const auto v = tessivor::parseInt32(s.substr(start, dot - start));
        if (!v || *v < 0 || *v > 255) return std::nullopt;
        ip[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*v);
        start = dot + 1;
    }
    return ip;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tessivor;
    update::SimulatorOptions o;
    bool haveState = false;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--wrong-read-back") {
            o.wrongReadBack = true;
            continue;
        }
        if (a == "--bad-flash") {
            o.badFlash = true;
            continue;
        }
        if (i + 1 >= args.size()) return usage("option " + a + " needs a value, or is unknown");
        const std::string& v = args[++i];
        const auto integer = [&](long max) -> std::optional<long> {
            const auto n = parseInt64(v);
            if (!n || *n < 0 || *n > max) return std::nullopt;
            return static_cast<long>(*n);
        };
        if (a == "--state") {
            o.stateDir = v;
            haveState = true;
        } else if (a == "--bind") {
            const auto ip = ipv4(v);
            if (!ip) return usage("--bind: \"" + v + "\" is not an IPv4 address");
            o.bind = *ip;
        } else if (a == "--app-port" || a == "--boot-port" || a == "--boot-port-sec") {
            const auto n = integer(65535);
            if (!n) return usage(a + ": \"" + v + "\" is not a port number");
            (a == "--app-port"    ? o.appPort
             : a == "--boot-port" ? o.bootPort
                                  : o.bootPortSec) = static_cast<std::uint16_t>(*n);
        } else if (a == "--variant") {
            if (!update::variantCodes(v)) return usage("--variant: \"" + v + "\" is neither ip nor mstp");
            o.variant = v;
        } else if (a == "--loss" || a == "--corrupt") {
            const auto p = probability(v);
            if (!p) return usage(a + ": \"" + v + "\" is not a probability from 0 to 1");
            (a == "--loss" ? o.loss : o.corrupt) = *p;
        } else if (a == "--delay") {
            const auto n = integer(10000);
            if (!n) return usage("--delay: \"" + v + "\" is not a number of milliseconds (0 to 10000)");
            o.delayMs = static_cast<int>(*n);
        } else if (a == "--seed") {
            const auto n = parseInt64(v);
            if (!n) return usage("--seed: \"" + v + "\" is not a number");
            o.seed = static_cast<std::uint64_t>(*n);
        } else if (a == "--sessions") {
            const auto n = integer(1000000);
            if (!n) return usage("--sessions: \"" + v + "\" is not a number");
            o.sessions = static_cast<int>(*n);
        } else if (a == "--max-time") {
            const auto n = integer(1000000);
            if (!n) return usage("--max-time: \"" + v + "\" is not a number of seconds");
            o.maxSeconds = static_cast<double>(*n);
        } else {
            return usage("unknown option \"" + a + "\"");
        }
    }
    if (!haveState) return usage("--state DIR is required");

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        update::DeviceSimulator sim(o, [](const std::string& line) { std::cout << line << std::endl; });
        sim.open();
        std::cout << "ready address=" << update::ipText(o.bind) << " app_port=" << sim.appPort()
                  << " boot_port=" << sim.bootPort() << " boot_port_sec=" << sim.bootPortSec() << std::endl;
        sim.run(gStop);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
