/*
 * Stands in for a BACnet device during the discovery client's tests. The constructor puts a Device
 * object for the configured instance at the head of the object list, binds a loopback UDP socket
 * on a port the system picks, and starts a thread that polls it. Each datagram goes through
 * handle, which filters by router destination and options, answers Who-Is with I-Am, and serves
 * ReadProperty and ReadPropertyMultiple from read. Answers too big for one APDU go through
 * sendAck's segmented exchange, which waits for the client's Segment-ACKs on the same socket. The
 * request count and the stop flag are atomics shared with the test thread.
 */
#pragma once
// A scripted BACnet/IP device on 127.0.0.1 (a port the system chooses)
// for the discovery client's tests: it answers Who-Is, ReadProperty and
// ReadPropertyMultiple for a list of objects, sends big answers in
// segments or refuses them, and can be told to forget ReadPropertyMultiple,
// to fall silent after some requests, or to ignore the first copy of each
// request. It runs on its own thread and stops when the test's object
// goes.
#include "bacnet/discovery/Discovery.hpp"
#include "update/UdpSocket.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace tessivor::test {

namespace d = tessivor::bacnet::discovery;

struct FakeDeviceOptions {
    std::uint32_t instance = 1234;
    std::uint32_t maxApdu = d::kMaxApduIp;
    bool segmentation = true;                                  // can send segmented answers
    bool readPropertyMultiple = true;                          // knows the service
    bool servicesProperty = true;                              // has Protocol_Services_Supported
    bool ignoreRange = false;                                  // answers every Who-Is
    bool ignoreFirstCopy = false;                              // drops the first copy of each request
    // size_t(-1) is the largest value, so by default the device never falls silent.
    std::size_t answerRequests = static_cast<std::size_t>(-1); // falls silent after this many requests
    // When set, the device takes only datagrams addressed to this network and MAC and hands it to
    // encodeDatagram for every answer.
    std::optional<d::RemoteAddress> behindRouter;              // the device's network and MAC behind a router
};

class FakeBacnetDevice {
public:
    FakeBacnetDevice(std::vector<d::DiscoveredObject> objects, FakeDeviceOptions options = {})
        : objects_(std::move(objects)), options_(options) {
        // Inserted at the front, so ObjectList index 1 is the device itself and the list's length
        // counts it.
        objects_.insert(objects_.begin(),
                        d::DiscoveredObject{{d::objtype::Device, options_.instance}, "Fake device", "", std::nullopt});
        // Port 0 lets the system pick a free port, which port() reads back.
        socket_.bind({127, 0, 0, 1}, 0);
        // Started last, once objects_ and the socket are ready, because run uses both at once.
        thread_ = std::thread([this] { run(); });
    }
    ~FakeBacnetDevice() {
        // run sees stop_ after each 20 ms receive timeout, and a wait for segment acks checks it
        // too, so join returns soon.
        stop_ = true;
        thread_.join();
    }

    std::uint16_t port() const { return socket_.localPort(); }
    d::DeviceAddress address() const { return {{127, 0, 0, 1}, port(), options_.behindRouter}; }
    // Counts confirmed requests that passed the router, copy and silence checks, whether answered
    // with data, an error, an abort or a reject.
    std::size_t confirmedRequests() const { return requests_; }
    const std::vector<d::DiscoveredObject>& objects() const { return objects_; }

    // `count` objects of the types the access rules know, with names,
    // descriptions (every third object without one) and units.
    static std::vector<d::DiscoveredObject> sampleObjects(std::size_t count) {
        // Types cycle by index, and an entry equal to the Device type becomes 2, so the only
        // Device object is the one the constructor adds. Instances run from 1 to count, objects 1,
        // 4, 7 and so on get no description, and units cycle from 62 to 66 for types that have
        // units.
        static constexpr std::uint16_t types[] = {0, 1, 2, 3, 4, 5, 13, 14, 19, 23, 45, 46, 48, 10, 8};
        std::vector<d::DiscoveredObject> out;
        for (std::size_t i = 0; i < count; ++i) {
            d::DiscoveredObject o;
            o.id = {types[i % std::size(types)], static_cast<std::uint32_t>(i + 1)};
            if (o.id.type == d::objtype::Device) o.id.type = 2;
            o.name = "Object " + std::to_string(i + 1) + " Raumtemperatur Süd";
            if (i % 3 != 0) o.description = "Description of object " + std::to_string(i + 1);
            if (d::hasUnits(o.id.type)) o.units = static_cast<std::uint32_t>(62 + i % 5);
            out.push_back(std::move(o));
        }
        return out;
    }

private:
    using Received = update::Received;

    void run() {
        while (!stop_) {
            // The short timeout lets the loop see stop_. A DecodeError drops only that datagram
            // and keeps the thread alive.
            const std::optional<Received> r = socket_.receive(std::chrono::milliseconds(20));
            if (!r) continue;
            try {
                handle(*r);
            } catch (const d::DecodeError&) {}
        }
    }

    // Answers go back to the sender's own address and port.
    void reply(const Received& to, const d::Bytes& apdu) {
        socket_.sendTo(to.fromIp, to.fromPort,
                       d::encodeDatagram(apdu, false, false, std::nullopt, options_.behindRouter));
    }

    void handle(const Received& r) {
        const std::optional<d::Datagram> g = d::decodeDatagram(r.bytes);
        // Undecodable datagrams and network-layer messages get no answer.
        if (!g || g->networkMessage) return;
        // Behind a router, a Who-Is with no destination is still taken, but one aimed at another
        // address is not.
        if (options_.behindRouter && g->destination != options_.behindRouter && g->destination) return;
        const d::Apdu apdu = d::decodeApdu(g->apdu);
        if (apdu.type == d::pdu::UnconfirmedRequest && apdu.service == d::service::WhoIs) {
            const std::optional<d::InstanceRange> range = d::decodeWhoIs(apdu.data);
            // A Who-Is with no range, or with a range holding this instance, gets an I-Am;
            // ignoreRange answers out-of-range ones too.
            if (range && !range->contains(options_.instance) && !options_.ignoreRange) return;
            const std::uint32_t segmentation = options_.segmentation ? d::segmentation::Both : d::segmentation::None;
            reply(r, d::iAm({options_.instance, options_.maxApdu, segmentation, 260}));
            return;
        }
        if (apdu.type != d::pdu::ConfirmedRequest) return;
        // A confirmed request behind a router must name exactly this device; a missing destination
        // is not enough here.
        if (options_.behindRouter && g->destination != options_.behindRouter) return;
        // With ignoreFirstCopy, the first request with a given invoke id is recorded and dropped.
        // Its retry finds the id and is answered, and the erase makes a later request with the
        // same id be dropped once again. Without the option seen_ stays empty and the erase does
        // nothing.
        if (options_.ignoreFirstCopy && seen_.insert(apdu.invokeId).second) return;
        seen_.erase(apdu.invokeId);
        // Requests past answerRequests are dropped and not counted, so the client only sees a
        // timeout.
        if (requests_ >= options_.answerRequests) return;
        ++requests_;
        d::Bytes data;
        if (apdu.service == d::service::ReadProperty) {
            const d::ReadPropertyRequest rq = d::decodeReadPropertyRequest(apdu.data);
            const auto values = read(rq.object, rq.ref);
            // An unknown object or property gets an Error PDU with class Property and code
            // UnknownProperty.
            if (!values) {
                sendError(r, apdu, {d::errorclass::Property, d::errorcode::UnknownProperty});
                return;
            }
            data = d::readPropertyAck({rq.object, rq.ref, *values});
        } else if (apdu.service == d::service::ReadPropertyMultiple && options_.readPropertyMultiple) {
            std::vector<d::ReadAccessResult> results;
            for (const d::ReadAccessSpec& access : d::decodeReadPropertyMultipleRequest(apdu.data)) {
                d::ReadAccessResult result{access.object, {}};
                for (const d::PropertyRef& ref : access.refs) {
                    d::PropertyResult p{ref, {}, std::nullopt};
                    // Each property is answered on its own, a known one with values and an unknown
                    // one with an error inside the ack, so one bad property never fails the whole
                    // request.
                    if (auto values = read(access.object, ref))
                        p.values = std::move(*values);
                    else
                        p.error = d::ErrorValue{d::errorclass::Property, d::errorcode::UnknownProperty};
                    result.results.push_back(std::move(p));
                }
                results.push_back(std::move(result));
            }
            data = d::readPropertyMultipleAck(results);
        } else {
            d::Apdu reject;
            reject.type = d::pdu::Reject;
            reject.invokeId = apdu.invokeId;
            reject.reason = d::rejectreason::UnrecognizedService;
            reply(r, d::encodeApdu(reject));
            return;
        }
        sendAck(r, apdu, data);
    }

    std::optional<std::vector<d::Value>> read(d::ObjectId object, const d::PropertyRef& ref) {
        const auto it = std::find_if(objects_.begin(), objects_.end(),
                                     [&](const d::DiscoveredObject& o) { return o.id == object; });
        // An unknown object yields nothing, which handle reports as UnknownProperty.
        if (it == objects_.end()) return std::nullopt;
        std::vector<d::Value> v;
        switch (ref.property) {
        case d::prop::ObjectList:
            if (object.type != d::objtype::Device) return std::nullopt;
            // Array access: index 0 gives the length, 1 to size give the objects in order, and
            // anything larger is unknown.
            if (ref.index) {
                if (*ref.index == 0) return std::vector<d::Value>{std::uint64_t{objects_.size()}};
                if (*ref.index > objects_.size()) return std::nullopt;
                return std::vector<d::Value>{objects_[*ref.index - 1].id};
            }
            for (const auto& o : objects_) v.push_back(o.id);
            return v;
        case d::prop::ProtocolServicesSupported: {
            if (object.type != d::objtype::Device || !options_.servicesProperty) return std::nullopt;
            d::BitString bits;
            // 41 bits with only the ReadProperty bit and, if enabled, the ReadPropertyMultiple bit
            // set.
            bits.bits.assign(41, false);
            bits.bits[d::service::ReadProperty] = true;
            bits.bits[d::kServiceBitReadPropertyMultiple] = options_.readPropertyMultiple;
            return std::vector<d::Value>{bits};
        }
        case d::prop::ObjectName: return std::vector<d::Value>{d::CharString{it->name}};
        case d::prop::Description:
            // An empty description counts as absent, so such objects answer UnknownProperty.
            if (it->description.empty()) return std::nullopt;
            return std::vector<d::Value>{d::CharString{it->description}};
        case d::prop::Units:
            if (!it->units) return std::nullopt;
            return std::vector<d::Value>{d::Enumerated{*it->units}};
        default: return std::nullopt;
        }
    }

    void sendError(const Received& r, const d::Apdu& rq, d::ErrorValue error) {
        d::Apdu e;
        e.type = d::pdu::Error;
        e.invokeId = rq.invokeId;
        e.service = rq.service;
        e.data = d::errorData(error);
        reply(r, d::encodeApdu(e));
    }

    void sendAck(const Received& r, const d::Apdu& rq, const d::Bytes& data) {
        // limit is the smaller of the device's own maximum and the size the request says the
        // client accepts.
        const std::uint32_t limit = std::min(options_.maxApdu, d::maxApduLength(rq.maxApdu));
        d::Apdu ack;
        ack.type = d::pdu::ComplexAck;
        ack.invokeId = rq.invokeId;
        ack.service = rq.service;
        // The 3 bytes leave room for the header of an unsegmented ComplexAck.
        if (data.size() + 3 <= limit) {
            ack.data = data;
            reply(r, d::encodeApdu(ack));
            return;
        }
        // When the answer is too big and segmentation is off on either side, the device aborts
        // with SegmentationNotSupported instead of sending.
        if (!options_.segmentation || !rq.segmentedResponseAccepted) {
            reply(r, d::abortPdu(rq.invokeId, d::abortreason::SegmentationNotSupported, true));
            return;
        }
        // Segments of what fits, the first alone, then windows as the
        // client acknowledges them.
        const std::size_t size = limit - 5;
        // Each segment carries limit - 5 bytes, leaving room for the segmented header. With limit
        // 480 and 1000 bytes of data that gives segments of 475, 475 and 50 bytes.
        std::vector<d::Bytes> segments;
        for (std::size_t at = 0; at < data.size(); at += size)
            segments.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                                  data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + size)));
        const auto sendSegment = [&](std::size_t i) {
            d::Apdu s = ack;
            s.segmented = true;
            s.moreFollows = i + 1 < segments.size();
            s.sequence = static_cast<std::uint8_t>(i);
            s.window = 4;
            s.data = segments[i];
            reply(r, d::encodeApdu(s));
        };
        std::size_t next = 0;
        // The first window is a single segment; later windows take the size granted by the
        // client's last Segment-ACK, at least 1.
        std::uint8_t window = 1;
        while (next < segments.size()) {
            const std::size_t end = std::min(segments.size(), next + window);
            for (std::size_t i = next; i < end; ++i) sendSegment(i);
            const std::optional<d::Apdu> segmentAck = awaitSegmentAck(r, rq.invokeId);
            // No ack within the wait, or an Abort, ends the answer with no further segments.
            if (!segmentAck) return;
            window = std::max<std::uint8_t>(1, segmentAck->window);
            // Sending resumes after the sequence the client acknowledged, so an ack of an earlier
            // segment makes the device resend from there; the ack of the last segment ends the
            // loop.
            next = static_cast<std::size_t>(segmentAck->sequence) + 1;
        }
    }

    std::optional<d::Apdu> awaitSegmentAck(const Received& from, std::uint8_t invokeId) {
        // Waits at most 2 seconds, and less if the device is stopping.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline && !stop_) {
            const std::optional<Received> r = socket_.receive(std::chrono::milliseconds(20));
            // Only datagrams from the requesting port count; everything else received meanwhile is
            // discarded, not left for handle.
            if (!r || r->fromPort != from.fromPort) continue;
            try {
                const std::optional<d::Datagram> g = d::decodeDatagram(r->bytes);
                if (!g) continue;
                const d::Apdu a = d::decodeApdu(g->apdu);
                if (a.type == d::pdu::Abort && a.invokeId == invokeId) return std::nullopt;
                if (a.type == d::pdu::SegmentAck && a.invokeId == invokeId) return a;
            } catch (const d::DecodeError&) {}
        }
        return std::nullopt;
    }

    std::vector<d::DiscoveredObject> objects_;
    FakeDeviceOptions options_;
    update::UdpSocket socket_;
    // Touched only by the device's own thread.
    std::set<std::uint8_t> seen_;
    // Atomic because the test thread reads it through confirmedRequests while the device's thread
    // counts.
    std::atomic<std::size_t> requests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace tessivor::test
