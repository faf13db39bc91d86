#pragma once
// Echo probes for window tests: the real probe fenced to 127.0.0.0/8, so
// that no test can send an echo request anywhere else.
#include "update/EchoProbe.hpp"

#include <stdexcept>

namespace tessivor::test {

// The real probe, refusing any address outside 127.0.0.0/8.
class LoopbackOnlyProbe : public update::EchoProbe {
public:
    void send(const update::Ipv4Address& address) override {
        if (address[0] != 127) {
            ++refused;
            throw std::logic_error("a test tried to reach an address outside 127.0.0.0/8");
        }
        real_.send(address);
    }
    bool replied() override { return real_.replied(); }
    static inline int refused = 0;

private:
    update::LinuxEchoProbe real_;
};

// Why this machine cannot send echo requests; empty when it can.
inline std::string echoUnavailableReason() {
    try {
        update::LinuxEchoProbe probe;
        return {};
    } catch (const update::ProbeUnavailable& e) {
        return e.what();
    }
}

} // namespace tessivor::test
