/*
 * Finds BACnet devices and reads the objects of one device into DeviceObjects, then turns them
 * into EDE entries and user texts. A search checks the form input into a SearchRequest and hands
 * it to Client::whoIs. A read first asks the device object for its supported services, then for
 * its object list (whole, or element by element when the whole list is too big or unreadable),
 * then for the name, description and, for some types, units of each listed object. PropertyReader
 * carries those reads: it tries ReadPropertyMultiple in shrinking batches, falls back to
 * ReadProperty, and records what the device did in the shared DeviceObjects.
 */
#include "bacnet/discovery/Discovery.hpp"

#include "bacnet/BACnetAccess.hpp"
#include "common/Encoding.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>
#include <map>
#include <tuple>

namespace tessivor::bacnet::discovery {

namespace {

using Kind = Answer::Kind;

// An answer saying that the device cannot send what was asked in one
// piece: the standard's signal to ask for less.
bool tooBig(const Answer& a) {
    // An abort, a reject or an error can each carry the size refusal; any of them makes readAll
    // halve its batch, or makes the object list be read by index.
    switch (a.kind) {
    case Kind::Abort:
        return a.reason == abortreason::SegmentationNotSupported || a.reason == abortreason::BufferOverflow ||
               a.reason == abortreason::ApduTooLong;
    case Kind::Reject: return a.reason == rejectreason::BufferOverflow;
    case Kind::Error:
        return a.error.errorCode == errorcode::AbortSegmentationNotSupported ||
               a.error.errorCode == errorcode::AbortBufferOverflow ||
               a.error.errorCode == errorcode::RejectBufferOverflow;
    default: return false;
    }
}

// An answer saying that the device does not know ReadPropertyMultiple.
bool serviceUnknown(const Answer& a) {
    // Only a refusal of the service itself counts; an error of another class is treated as an
    // ordinary refusal.
    if (a.kind == Kind::Reject) return a.reason == rejectreason::UnrecognizedService;
    if (a.kind == Kind::Error)
        return a.error.errorClass == errorclass::Services &&
               (a.error.errorCode == errorcode::ServiceRequestDenied ||
                a.error.errorCode == errorcode::OptionalFunctionalityNotSupported ||
                a.error.errorCode == errorcode::RejectUnrecognizedService);
    return false;
}

// No answer came, so readAll and readDeviceObjects stop instead of trying another way.
bool silent(const Answer& a) { return a.kind == Kind::Timeout || a.kind == Kind::Cancelled; }

// Returns the first character string among the values, or an empty string when there is none.
std::string text(const std::vector<Value>& values) {
    for (const Value& v : values)
        if (const auto* s = std::get_if<CharString>(&v)) return s->utf8;
    return {};
}

std::optional<std::uint32_t> enumerated(const std::vector<Value>& values) {
    for (const Value& v : values) {
        if (const auto* e = std::get_if<Enumerated>(&v)) return e->value;
        // Units may come as Unsigned instead of Enumerated; that value is cut to 32 bits.
        if (const auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<std::uint32_t>(*u);
    }
    return std::nullopt;
}

// Reads properties of the device, by ReadPropertyMultiple while the
// device takes it, else by ReadProperty, in batches that fit what the
// device can answer. Remembers how the device behaved.
class PropertyReader {
public:
    // The batch size depends on whether the device can send segments and on the max APDU from its
    // I-Am, clamped to 50..kMaxApduIp so that an I-Am value of 0 still gives a usable batch.
    PropertyReader(Client& client, DeviceObjects& out) : client_(client), out_(out) {
        const IAm& iam = out.device.iam;
        canSegment_ = iam.segmentation == segmentation::Both || iam.segmentation == segmentation::Transmit;
        maxApdu_ = std::clamp<std::uint32_t>(iam.maxApdu, 50, kMaxApduIp);
    }

    // One property by ReadProperty.
    Answer readOne(ObjectId object, PropertyRef ref) {
        Answer a = client_.request(out_.device.address, service::ReadProperty, readPropertyRequest(object, ref));
        note(a);
        return a;
    }

    // Stays Unknown until the first batch answer, becomes Yes after any Ack and No after a first
    // refusal; once it is Yes, a later refusal never switches it to No.
    enum class Rpm { Unknown, Yes, No };
    Rpm rpm = Rpm::Unknown;

    // What one batch read brought: for each asked (object, ref) its values,
    // or nothing when the device refused that property.
    struct Item {
        ObjectId object;
        PropertyRef ref;
        std::optional<std::vector<Value>> values;
    };

    // Reads `items` (values filled in), at most `itemsPerBatch` in one
    // request, fewer while the device finds the answer too big; returns
    // the answer that ended the read early (silence, cancel), or an Ack
    // when every item got its answer. `done` is told after each request how
    // many items, from the first on, have their answer.
    Answer readAll(std::vector<Item>& items, std::size_t itemsPerBatch, const std::function<void(std::size_t)>& done) {
        // Index of the first item without an answer; every item before it is done.
        std::size_t next = 0;
        // The batch only shrinks: when 20 items are too big, 10 are sent, then 5, and later
        // batches keep the smaller size.
        std::size_t batch = std::max<std::size_t>(1, itemsPerBatch);
        while (next < items.size()) {
            if (rpm != Rpm::No) {
                const std::size_t count = std::min(batch, items.size() - next);
                const Answer a = readMultiple(items, next, count);
                if (a.kind == Kind::Ack) {
                    rpm = Rpm::Yes;
                    out_.usedReadPropertyMultiple = true;
                    next += count;
                    if (done) done(next);
                    continue;
                }
                if (silent(a)) return a;
                // A first refusal of the service switches to ReadProperty, and the loop then reads
                // the same batch item by item.
                if (serviceUnknown(a) && rpm == Rpm::Unknown) {
                    rpm = Rpm::No;
                    continue;
                }
                if (tooBig(a) && count > 1) {
                    batch = std::max<std::size_t>(1, count / 2);
                    continue;
                }
                if (!tooBig(a) && rpm == Rpm::Unknown) {
                    // Any other refusal of the first ReadPropertyMultiple:
                    // the device is asked property by property.
                    rpm = Rpm::No;
                    continue;
                }
                // The smallest batch is still refused: these properties are
                // asked one by one below.
                for (std::size_t i = next; i < next + count; ++i) {
                    // Reached with rpm Yes after a refusal that is not about size, or after a size
                    // refusal of a single item; each item of the batch is then asked alone.
                    const Answer one = readItem(items[i]);
                    if (silent(one)) return one;
                }
                next += count;
                if (done) done(next);
                continue;
            }
            // ReadProperty path: one item per request, with done told after each.
            const Answer one = readItem(items[next]);
            if (silent(one)) return one;
            ++next;
            if (done) done(next);
        }
        Answer ok;
        ok.kind = Kind::Ack;
        return ok;
    }

    // How many items one request asks for, each taking about
    // `bytesPerItem` in the answer: what fits one unsegmented answer, or a
    // few segments' worth when the device can send segments.
    std::size_t itemsPerBatch(std::size_t bytesPerItem) const {
        // Segmenting devices get a fixed batch of 192. Otherwise the batch is the room in one
        // answer, less 8 bytes, divided by the item size. Example: max APDU 480 and 40 bytes per
        // item give (480 - 8) / 40 = 11 items.
        if (canSegment_) return 192;
        return std::max<std::size_t>(1, (maxApdu_ - 8) / std::max<std::size_t>(1, bytesPerItem));
    }

private:
    void note(const Answer& a) {
        if (a.segmented) out_.sawSegments = true;
    }

    // An Ack with unreadable content leaves the item without values, like a refusal, but the Ack
    // is still returned so readAll goes on.
    Answer readItem(Item& item) {
        const Answer a = readOne(item.object, item.ref);
        if (a.kind == Kind::Ack) {
            try {
                PropertyValue v = decodeReadPropertyAck(a.data);
                item.values = std::move(v.values);
            } catch (const DecodeError&) {
                item.values.reset();
            }
        }
        return a;
    }

    Answer readMultiple(std::vector<Item>& items, std::size_t first, std::size_t count) {
        std::vector<ReadAccessSpec> specs;
        for (std::size_t i = first; i < first + count; ++i) {
            // Consecutive items of the same object share one access spec, which is why
            // readDeviceObjects lists an object's items next to each other.
            if (specs.empty() || specs.back().object != items[i].object) specs.push_back({items[i].object, {}});
            specs.back().refs.push_back(items[i].ref);
        }
        Answer a =
            client_.request(out_.device.address, service::ReadPropertyMultiple, readPropertyMultipleRequest(specs));
        note(a);
        if (a.kind != Kind::Ack) return a;
        std::vector<ReadAccessResult> results;
        try {
            results = decodeReadPropertyMultipleAck(a.data);
        } catch (const DecodeError&) {
            // An unreadable ReadPropertyMultiple ack is passed back as a Reject, so readAll treats
            // it as a refusal that is not about size.
            Answer bad;
            bad.kind = Kind::Reject;
            bad.reason = rejectreason::Other;
            return bad;
        }
        // Each asked item takes the first unused result for its object and
        // property; an item without one stays unread.
        using Key = std::tuple<std::uint32_t, std::uint32_t, std::int64_t>;
        const auto key = [](ObjectId object, const PropertyRef& ref) {
            // An absent index maps to -1, so it never equals a real array index, which is at least
            // 0.
            return Key{packObjectId(object), ref.property, ref.index ? std::int64_t{*ref.index} : -1};
        };
        // The multimap keeps duplicate results; erasing each one used lets a repeated item take
        // the next result.
        std::multimap<Key, const PropertyResult*> found;
        for (const ReadAccessResult& r : results)
            for (const PropertyResult& p : r.results) found.emplace(key(r.object, p.ref), &p);
        for (std::size_t i = first; i < first + count; ++i) {
            Item& item = items[i];
            const auto it = found.find(key(item.object, item.ref));
            if (it == found.end()) continue;
            // A per-property error leaves the item without values, the same as a refusal.
            if (!it->second->error) item.values = it->second->values;
            found.erase(it);
        }
        return a;
    }

    Client& client_;
    DeviceObjects& out_;
    bool canSegment_ = false;
    std::uint32_t maxApdu_ = kMaxApduIp;
};

std::vector<ObjectId> objectIds(const std::vector<Value>& values) {
    std::vector<ObjectId> ids;
    for (const Value& v : values)
        if (const auto* id = std::get_if<ObjectId>(&v)) ids.push_back(*id);
    return ids;
}

std::string number(std::size_t n) { return std::to_string(n); }

} // namespace

// ---------------------------------------------------------------- Who-Is

std::optional<InstanceRange> parseInstanceRange(std::string_view text) {
    // Accepts "n" or "low-high" with spaces around each part; each limit must be 1 to 7 digits and
    // at most kMaxInstance, and low must not exceed high. Example: " 10 - 20 " gives 10..20 and
    // "7" gives 7..7, while "20-10" and "10-" give nothing.
    text = trimView(text);
    const std::size_t dash = text.find('-');
    const auto limit = [](std::string_view s) -> std::optional<std::uint32_t> {
        s = trimView(s);
        if (s.empty() || s.size() > 7 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // Seven digits stay below 10,000,000, so stoul cannot overflow or throw here.
        const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(std::string(s)));
        if (v > kMaxInstance) return std::nullopt;
        return v;
    };
    const std::optional<std::uint32_t> low = limit(text.substr(0, dash));
    // Without a dash, substr(0, npos) took the whole text, so the range is that one instance.
    const std::optional<std::uint32_t> high = dash == std::string_view::npos ? low : limit(text.substr(dash + 1));
    if (!low || !high || *low > *high) return std::nullopt;
    return InstanceRange{*low, *high};
}

SearchCheck checkSearchInput(const SearchInput& in) {
    SearchCheck check;
    // Sets the message and the form field to mark, and returns the check without a request.
    const auto refuse = [&](int row, const char* field) {
        check.refusal = lang::Msg(row);
        check.field = field;
        return check;
    };
    SearchRequest r;
    if (in.broadcast) {
        if (!in.interfaceBroadcast) return refuse(texts::NoInterface, "address");
        r.to = *in.interfaceBroadcast;
        r.broadcast = true;
    } else {
        const std::optional<Ipv4> ip = parseIpv4(in.address);
        if (!ip) return refuse(texts::BadAddress, "address");
        r.to = *ip;
    }
    const std::optional<std::int32_t> port = parseInt32(in.port);
    if (!port || *port < 1 || *port > 65535) return refuse(texts::BadPort, "port");
    r.port = static_cast<std::uint16_t>(*port);
    const std::string low = trim(in.rangeLow);
    const std::string high = trim(in.rangeHigh);
    // A single filled limit is completed to a full range: a low limit alone runs up to
    // kMaxInstance, and a high limit alone starts at 0.
    if (!low.empty() || !high.empty()) {
        r.range = parseInstanceRange((low.empty() ? std::string("0") : low) + "-" +
                                     (high.empty() ? std::to_string(kMaxInstance) : high));
        if (!r.range) return refuse(texts::BadRange, "range");
    }
    const std::optional<std::int32_t> listen = parseInt32(in.listenSeconds);
    // The listen time is limited to 1 to 60 whole seconds.
    if (!listen || *listen < 1 || *listen > 60) return refuse(texts::BadListen, "listen");
    r.listen = std::chrono::seconds(*listen);
    check.request = r;
    return check;
}

SearchResult searchDevices(Client& client, const SearchRequest& request,
                           const std::function<void(const FoundDevice&)>& found) {
    SearchResult result;
    result.devices = client.whoIs(request.to, request.port, request.broadcast, request.range, request.listen, found);
    // The cancel flag is read after whoIs returns, so a cancel during the search shows here.
    result.cancelled = client.cancelled && client.cancelled();
    return result;
}

// ---------------------------------------------------------------- objects

DeviceObjects readDeviceObjects(Client& client, const FoundDevice& device,
                                const std::function<void(const ReadProgress&)>& progress) {
    // Work is done on out throughout: the reader also writes its behaviour flags into it, and each
    // early return hands back what was gathered so far.
    DeviceObjects out;
    out.device = device;
    const ObjectId self{objtype::Device, device.iam.device};
    PropertyReader reader(client, out);
    const auto report = [&](ReadProgress::Phase phase, std::size_t done, std::size_t total) {
        if (progress) progress({phase, done, total});
    };
    // Maps an ended read to a status: a cancel is Cancelled, no answer before anything was read is
    // NoAnswer, a later timeout is Stopped, and any other answer is Refused.
    const auto stop = [&](const Answer& a, bool begun) {
        out.status = a.kind == Kind::Cancelled ? ReadStatus::Cancelled
                     : !begun                  ? ReadStatus::NoAnswer
                     : silent(a)               ? ReadStatus::Stopped
                                               : ReadStatus::Refused;
        out.detail = answerText(a);
        return out;
    };
    report(ReadProgress::Phase::ObjectList, 0, 0);

    // Which services the device offers tells whether ReadPropertyMultiple
    // is worth a try; a device that does not say is tried.
    const Answer services = reader.readOne(self, {prop::ProtocolServicesSupported, std::nullopt});
    // Silence on this very first request means the device did not answer at all, hence begun is
    // false.
    if (silent(services)) return stop(services, false);
    // A non-Ack answer, or an unreadable one, leaves rpm Unknown, so ReadPropertyMultiple is still
    // tried.
    if (services.kind == Kind::Ack) {
        try {
            for (const Value& v : decodeReadPropertyAck(services.data).values)
                if (const auto* bits = std::get_if<BitString>(&v))
                    reader.rpm = bits->test(kServiceBitReadPropertyMultiple) ? PropertyReader::Rpm::Unknown
                                                                             : PropertyReader::Rpm::No;
        } catch (const DecodeError&) {}
    }

    // The object list: whole, else its length and then element by element.
    std::vector<ObjectId> ids;
    const Answer whole = reader.readOne(self, {prop::ObjectList, std::nullopt});
    if (silent(whole)) return stop(whole, true);
    // A too-big refusal or an unreadable list both switch to index reads; any other refusal ends
    // the read.
    bool byIndex = tooBig(whole);
    if (whole.kind == Kind::Ack) {
        try {
            ids = objectIds(decodeReadPropertyAck(whole.data).values);
        } catch (const DecodeError&) {
            byIndex = true;
        }
    } else if (!byIndex) {
        return stop(whole, true);
    }
    if (byIndex) {
        out.readListByIndex = true;
        // Index 0 of an array property holds its length.
        const Answer length = reader.readOne(self, {prop::ObjectList, 0});
        if (length.kind != Kind::Ack) return stop(length, true);
        std::optional<std::uint64_t> count;
        try {
            for (const Value& v : decodeReadPropertyAck(length.data).values)
                if (const auto* n = std::get_if<std::uint64_t>(&v)) count = *n;
        } catch (const DecodeError&) {}
        // A missing or oversized count is refused before one item is made per index.
        if (!count || *count > kMaxObjects) {
            out.status = ReadStatus::Refused;
            out.detail =
                count ? "object list of " + std::to_string(*count) + " objects" : "object list length unreadable";
            return out;
        }
        std::vector<PropertyReader::Item> items;
        // The batch size is estimated at 12 bytes per list element.
        for (std::uint32_t i = 1; i <= *count; ++i) items.push_back({self, {prop::ObjectList, i}, std::nullopt});
        report(ReadProgress::Phase::ObjectList, 0, items.size());
        const Answer end = reader.readAll(items, reader.itemsPerBatch(12), [&](std::size_t done) {
            report(ReadProgress::Phase::ObjectList, done, items.size());
        });
        for (const PropertyReader::Item& item : items) {
            if (!item.values) continue;
            const std::vector<ObjectId> one = objectIds(*item.values);
            ids.insert(ids.end(), one.begin(), one.end());
        }
        if (end.kind != Kind::Ack) {
            // listed lets the summary give how many objects the device holds, though none of their
            // properties were read.
            out.listed = static_cast<std::size_t>(*count);
            return stop(end, true);
        }
    }
    // A list read whole can also exceed kMaxObjects, since the index path is the only one that
    // checked the count.
    if (ids.size() > kMaxObjects) {
        out.status = ReadStatus::Refused;
        out.detail = "object list of " + std::to_string(ids.size()) + " objects";
        return out;
    }
    out.listed = ids.size();

    // The properties of every object, object after object.
    std::vector<PropertyReader::Item> items;
    // Each object has two items, or three when its type has units, and firstItem ends with
    // items.size() so firstItem[o + 1] is always valid. Example: an analog input, a binary input
    // and an analog input give 0, 3, 5, 8.
    std::vector<std::size_t> firstItem; // of each object
    for (const ObjectId& id : ids) {
        firstItem.push_back(items.size());
        items.push_back({id, {prop::ObjectName, std::nullopt}, std::nullopt});
        items.push_back({id, {prop::Description, std::nullopt}, std::nullopt});
        if (hasUnits(id.type)) items.push_back({id, {prop::Units, std::nullopt}, std::nullopt});
    }
    firstItem.push_back(items.size());
    report(ReadProgress::Phase::Properties, 0, ids.size());
    std::size_t objectsDone = 0;
    std::size_t answered = 0; // items, from the first on, that have their answer
    const Answer end = reader.readAll(items, reader.itemsPerBatch(40), [&](std::size_t done) {
        // The loop below counts the objects whose last item is answered; with the example offsets,
        // done = 4 reports 1 object and done = 5 reports 2.
        answered = done;
        while (objectsDone < ids.size() && firstItem[objectsDone + 1] <= done) ++objectsDone;
        report(ReadProgress::Phase::Properties, objectsDone, ids.size());
    });
    // An object counts as read when each of its properties got its answer
    // (a refusal of an optional property included).
    if (end.kind == Kind::Ack) answered = items.size();
    for (std::size_t o = 0; o < ids.size(); ++o) {
        // Objects stop at the first one with an unanswered item, so after an early end only a
        // fully read leading run is kept.
        if (firstItem[o + 1] > answered) break;
        DiscoveredObject obj;
        obj.id = ids[o];
        for (std::size_t i = firstItem[o]; i < firstItem[o + 1]; ++i) {
            if (!items[i].values) continue;
            switch (items[i].ref.property) {
            case prop::ObjectName: obj.name = text(*items[i].values); break;
            case prop::Description: obj.description = text(*items[i].values); break;
            case prop::Units: obj.units = enumerated(*items[i].values); break;
            default: break;
            }
        }
        out.objects.push_back(std::move(obj));
    }
    // When the read ends early, out still keeps the objects read so far for the summary.
    if (end.kind != Kind::Ack) return stop(end, true);
    out.status = ReadStatus::Complete;
    return out;
}

DeviceObjects discoverDeviceObjects(Client& client, const Ipv4& to, std::uint16_t port, bool broadcast,
                                    std::uint32_t instance, std::chrono::milliseconds listen,
                                    const std::function<void(const ReadProgress&)>& progress) {
    const InstanceRange only{instance, instance};
    // Who-Is is limited to the one instance, and the first device found is read.
    const std::vector<FoundDevice> found = client.whoIs(to, port, broadcast, only, listen, {}, 1);
    if (found.empty()) {
        // Without an I-Am, the result still names the instance and the address asked, so the
        // summary can report them.
        DeviceObjects none;
        none.device.iam.device = instance;
        none.device.address = {to, port, std::nullopt};
        none.status = client.cancelled && client.cancelled() ? ReadStatus::Cancelled : ReadStatus::NoAnswer;
        Answer silence;
        // A made-up answer gives the same detail text that a timeout or cancel gives during a
        // read.
        silence.kind = none.status == ReadStatus::Cancelled ? Kind::Cancelled : Kind::Timeout;
        none.detail = answerText(silence);
        return none;
    }
    return readDeviceObjects(client, found.front(), progress);
}

// ---------------------------------------------------------------- to rules

bool settableObjectType(int t) {
    // These are types whose value can be written; toEdeEntries sets the write mark from this.
    switch (t) {
    case 1:  // analog output
    case 2:  // analog value
    case 4:  // binary output
    case 5:  // binary value
    case 14: // multi-state output
    case 19: // multi-state value
    case 45: // integer value
    case 46: // large analog value
    case 48: // positive integer value
        return true;
    default: return false;
    }
}

// These are object types with a Units property; readDeviceObjects asks for units only for these.
bool hasUnits(int t) {
    switch (t) {
    case 0:  // analog input
    case 1:  // analog output
    case 2:  // analog value
    case 23: // accumulator
    case 45: // integer value
    case 46: // large analog value
    case 48: // positive integer value
        return true;
    default: return false;
    }
}

// Invalid UTF-8 is first reread as Windows-1252. Then C0 controls, DEL, C1 controls (UTF-8 0xC2
// 0x80 to 0xC2 0x9F) and the non-characters U+FFFE and U+FFFF each become one space, and the ends
// are trimmed.
std::string cleanDeviceText(std::string_view utf8) {
    const std::string valid = isValidUtf8(utf8) ? std::string(utf8) : windows1252ToUtf8(utf8);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const auto c = static_cast<unsigned char>(valid[i]);
        // The sequence length comes from the lead byte; the min keeps a cut final sequence inside
        // the string.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::string_view ch(valid.data() + i, std::min(len, valid.size() - i));
        const bool control =
            c < 0x20 || c == 0x7F || (c == 0xC2 && ch.size() == 2 && static_cast<unsigned char>(ch[1]) < 0xA0);
        const bool nonCharacter = ch == "\xEF\xBF\xBE" || ch == "\xEF\xBF\xBF";
        if (control || nonCharacter)
            out += ' ';
        else
            out += ch;
        i += ch.size();
    }
    return trim(out);
}

std::vector<TBACnet_Var> toEdeEntries(const DeviceObjects& objects, bool allTypes) {
    std::vector<TBACnet_Var> entries;
    const std::uint32_t device = objects.device.iam.device;
    for (const DiscoveredObject& o : objects.objects) {
        // Without allTypes, only the types edeObjectType accepts are exported.
        if (!allTypes && !edeObjectType(o.id.type)) continue;
        TBACnet_Var v;
        // The key is built from device, type and instance: device 1234, type 0, instance 5 gives
        // DEV1234_OBJ0_5.
        v.keyName =
            "DEV" + std::to_string(device) + "_OBJ" + std::to_string(o.id.type) + "_" + std::to_string(o.id.instance);
        v.deviceInstance = static_cast<int>(device);
        v.objectName = cleanDeviceText(o.name);
        v.objectType = o.id.type;
        v.objectInstance = static_cast<int>(o.id.instance);
        v.description = cleanDeviceText(o.description);
        v.settable = settableObjectType(o.id.type);
        // The unit code stays empty when no units were read.
        if (o.units) v.unitCode = std::to_string(*o.units);
        v.importMark = true;
        v.readMark = true;
        v.writeMark = v.settable;
        entries.push_back(std::move(v));
    }
    return entries;
}

std::string importAddress(const DeviceAddress& address, int masterType) {
    // An MS/TP device is given by its one-byte remote MAC in decimal; any other MAC length gives
    // an empty address.
    if (masterType == kMasterMstp) {
        if (address.remote && address.remote->mac.size() == 1) return std::to_string(address.remote->mac[0]);
        return {};
    }
    return update::ipText(address.ip);
}

// ---------------------------------------------------------------- texts

namespace texts {
// Replaces %1 to %9 in the message row with the matching argument. A placeholder without an
// argument is dropped, and a % not followed by 1 to 9 is kept. Only one digit is read, so %10
// becomes the first argument followed by 0.
std::string say(int row, std::initializer_list<std::string_view> args) {
    const std::string& pattern = lang::Msg(row);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size()) out += *(args.begin() + n);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace texts

std::string readSummary(const DeviceObjects& r) {
    const std::string device = std::to_string(r.device.iam.device);
    // Each status has its own message row and arguments; Stopped and Cancelled report the objects
    // read against the number listed.
    switch (r.status) {
    case ReadStatus::Complete: return texts::say(texts::ReadComplete, {device, number(r.objects.size())});
    case ReadStatus::NoAnswer: return texts::say(texts::ReadNoAnswer, {device, r.detail});
    case ReadStatus::Stopped:
        return texts::say(texts::ReadStopped, {device, number(r.objects.size()), number(r.listed), r.detail});
    case ReadStatus::Refused: return texts::say(texts::ReadRefused, {device, r.detail});
    case ReadStatus::Cancelled:
        return texts::say(texts::ReadCancelled, {device, number(r.objects.size()), number(r.listed)});
    }
    return {};
}

std::string searchSummary(const SearchResult& r) {
    // Cancellation is checked first, so a cancelled search reports its count even when devices
    // were found.
    if (r.cancelled) return texts::say(texts::SearchCancelled, {number(r.devices.size())});
    if (r.devices.empty()) return texts::say(texts::NoDevice);
    return texts::say(texts::DevicesFound, {number(r.devices.size())});
}

} // namespace tessivor::bacnet::discovery
