/*
 * Builds a bit-level record of which table rows write and which rows read each part of the input
 * and output data areas, then turns it into findings, per-byte uses and counts. The constructor
 * collects one AreaUse for each placed row of the MQTT topic tables and each enabled BACnet rule.
 * analyse() then walks each area once with Coverage difference arrays, where an XOR of per-value
 * marks shows when the set of writers or readers over a cell changes. Runs of equal sets become
 * merged, sorted findings, and the text functions turn uses and findings into command-line lines
 * and string-table messages.
 */
#include "image/DataAreaMap.hpp"

#include "bacnet/BacnetCatalogue.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicTemplate.hpp"

#include <algorithm>
#include <optional>

namespace tessivor::image {

// ---------------------------------------------------------------------
// Placement

RulePlace rulePlace(std::string_view position, std::string_view numByte, std::string_view startBit) {
    // Each cell goes through readInt with 0 as the fallback, so an empty or non-numeric cell
    // places the value as byte 0, bit 0, with no bytes.
    RulePlace p;
    p.position = static_cast<std::uint16_t>(readInt(position, 0));
    p.numByte = static_cast<std::uint8_t>(readInt(numByte, 0));
    p.startBit = static_cast<std::uint8_t>(readInt(startBit, 0));
    return p;
}

// A null or non-numeric Dimension gives 4 bytes. For example, Dimension "2" and Position "10" give
// bytes 10 and 11, which addTopics turns into bits 80 to 95.
TopicPlace publishPlace(const char* dimension, std::string_view position) {
    TopicPlace p;
    p.length = static_cast<std::uint16_t>(dimension ? readInt(dimension, 4) : 4);
    p.position = static_cast<std::uint32_t>(readInt(position, 0));
    return p;
}

// Position and Dimension are read first, and then a template that Template_Byte_Span can place
// replaces both with its own first byte and byte count.
TopicPlace subscribePlace(const char* dimension, std::string_view position, const std::string& tmpl) {
    TopicPlace p;
    p.length = static_cast<std::uint32_t>(dimension ? readInt(dimension, 4) : 4);
    p.position = static_cast<std::uint32_t>(readInt(position, 0));
    mqtt::ByteSpan span{};
    if (mqtt::Template_Byte_Span(tmpl, span)) {
        p.position = static_cast<std::uint32_t>(span.firstByte);
        p.length = static_cast<std::uint32_t>(span.byteCount);
    }
    return p;
}

// The checks run in order. A write rule's data type wins when the catalogue gives it a non-zero
// width. Otherwise an unknown property gives 0, and a known object type lets valueBits decide from
// property and type together.
int narrowValueBits(bacnet::Table table, std::string_view objectType, std::string_view property,
                    std::string_view dataType) {
    if (table == bacnet::Table::Write)
        if (const bacnet::DataTypeInfo* d = bacnet::findDataType(dataType); d && d->bits != 0) return d->bits;
    const bacnet::PropertyInfo* p = bacnet::findProperty(property);
    if (!p) return 0;
    if (const bacnet::ObjectTypeInfo* t = bacnet::findObjectType(objectType)) return bacnet::valueBits(*p, *t);
    // An object type of a device maker's own: only a property of a known
    // width is known to be narrow.
    return p->bytes != 0 ? p->bits : 0;
}

// ---------------------------------------------------------------------
// Names

const char* tableWord(RowTable table) {
    // An enum value outside the four cases falls through to the empty word below.
    switch (table) {
    case RowTable::Publish: return "publish";
    case RowTable::Subscribe: return "subscribe";
    case RowTable::Read: return "read";
    case RowTable::Write: return "write";
    }
    return "";
}

// For example, {Read, 7} gives "read 7".
std::string rowName(RowRef row) { return std::string(tableWord(row.table)) + " " + std::to_string(row.row); }

// Subscribe topics and read rules write their area; publish topics and write rules only read it.
bool writesArea(RowTable table) { return table == RowTable::Subscribe || table == RowTable::Read; }

// Publish and read rows share the input area, and subscribe and write rows share the output area.
// So in the input area the read rules write what the publish topics read.
Area areaOf(RowTable table) {
    return table == RowTable::Publish || table == RowTable::Read ? Area::Input : Area::Output;
}

const char* areaWord(Area area) { return area == Area::Input ? "input" : "output"; }

FindingClass classOf(FindingKind kind) {
    switch (kind) {
    case FindingKind::Conflict:
    case FindingKind::PastEnd: return FindingClass::Error;
    case FindingKind::Unwritten: return FindingClass::Warning;
    case FindingKind::Unread: return FindingClass::Note;
    }
    return FindingClass::Error;
}

const char* classWord(FindingClass c) {
    switch (c) {
    case FindingClass::Error: return "error";
    case FindingClass::Warning: return "warning";
    case FindingClass::Note: return "note";
    }
    return "";
}

// ---------------------------------------------------------------------
// The map

namespace {

// A width of zero or less adds nothing, which is why useOf finds no value for such a row.
void addUse(std::vector<AreaUse>& uses, RowRef row, std::int64_t firstBit, std::int64_t bits) {
    if (bits > 0) uses.push_back({row, firstBit, firstBit + bits});
}

// Column indexes are looked up once per table. Rows run from 1 to topicCount, matching the
// editors' 1-based numbering that RowRef keeps.
void addTopics(std::vector<AreaUse>& uses, const grid::TextGrid& g, mqtt::TopicTable t) {
    namespace attr = mqtt::attr;
    const bool publish = t == mqtt::TopicTable::Publish;
    const int dimension = g.columnOf(attr::Dimension), position = g.columnOf(attr::Position),
              tmpl = g.columnOf(attr::Template);
    const int count = mqtt::topicCount(g);
    for (int row = 1; row <= count; ++row) {
        // A cell is an attribute the file always holds, possibly empty.
        const std::string& dim = g.at(row, dimension);
        const TopicPlace p = publish ? publishPlace(dim.c_str(), g.at(row, position))
                                     : subscribePlace(dim.c_str(), g.at(row, position), g.at(row, tmpl));
        // Byte placement becomes bits: position 10 with length 4 gives bits 80 up to, but not
        // including, 112.
        addUse(uses, {publish ? RowTable::Publish : RowTable::Subscribe, row}, std::int64_t{p.position} * 8,
               std::int64_t{p.length} * 8);
    }
}

// Only enabled rows up to tableLength are placed, matching what the compiler keeps.
void addRules(std::vector<AreaUse>& uses, const bacnet::AccessTables& tables, bacnet::Table t) {
    const grid::TextGrid& g = tables.grid(t);
    const bacnet::AccessColumns& c = bacnet::columnsOf(t);
    const int length = tables.tableLength(t);
    for (int row = 1; row <= length; ++row) {
        if (!bacnet::isRuleEnabled(g.at(row, c.enable))) continue;
        const RulePlace p = rulePlace(g.at(row, c.position), g.at(row, c.numByte), g.at(row, c.startBit));
        const RowRef ref{t == bacnet::Table::Read ? RowTable::Read : RowTable::Write, row};
        // The catalogue is asked for a narrow width only when the rule takes at most one byte. A
        // table without a data type column (index below 0) passes an empty data type.
        const int narrow =
            p.numByte <= 1 ? narrowValueBits(t, g.at(row, c.objectType), g.at(row, c.property),
                                             c.dataType >= 0 ? g.at(row, c.dataType) : std::string_view())
                           : 0;
        // A narrow value starts at its Start Bit: Position 5, StartBit 3 and 1 bit give bits 43 to
        // 43. Otherwise Start Bit is ignored, and Position 5 with NumByte 2 gives bits 40 to 55.
        if (narrow > 0)
            addUse(uses, ref, std::int64_t{p.position} * 8 + p.startBit, narrow);
        else
            addUse(uses, ref, std::int64_t{p.position} * 8, std::int64_t{p.numByte} * 8);
    }
}

// A 64-bit mark per value, so that the XOR of the marks of the values over
// a bit tells two sets of values apart.
std::uint64_t markOf(std::size_t i) {
    // The index is offset by one because a zero input would stay zero through every step and so
    // mark nothing.
    std::uint64_t z = (i + 1) * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Orders findings by class, then area, then first bit, then kind. The constructor's stable sort
// keeps the order analyse produced for findings that compare equal.
bool findingBefore(const AreaFinding& a, const AreaFinding& b) {
    if (a.findingClass() != b.findingClass()) return a.findingClass() < b.findingClass();
    if (a.area != b.area) return a.area < b.area;
    if (a.firstBit != b.firstBit) return a.firstBit < b.firstBit;
    return a.kind < b.kind;
}

} // namespace

// The add calls run in table order (publish, subscribe, read, write) with rows ascending. uses_
// keeps that order, and so do the row lists that rowsOver builds from it.
DataAreaMap::DataAreaMap(const mqtt::TopicTables& topics, const bacnet::AccessTables& access) {
    addTopics(uses_, topics.publish, mqtt::TopicTable::Publish);
    addTopics(uses_, topics.subscribe, mqtt::TopicTable::Subscribe);
    addRules(uses_, access, bacnet::Table::Read);
    addRules(uses_, access, bacnet::Table::Write);
    // Each analyse call appends its area's PastEnd findings first and then its run findings, so
    // the sort below is what brings errors to the front.
    analyse(Area::Input);
    analyse(Area::Output);
    std::stable_sort(findings_.begin(), findings_.end(), findingBefore);
}

namespace {

// Counts and sets of values over the cells (bits or bytes) of an area,
// from difference arrays: add() a value over cells first .. end - 1, then
// walk the cells in order with step().
class Coverage {
public:
    // Both arrays hold one extra entry so that an end equal to the cell count is a valid index.
    explicit Coverage(std::size_t cells) : count_(cells + 1, 0), set_(cells + 1, 0) {}
    // Marks the half-open range in the difference arrays. For example, add(2, 5, m) raises
    // count_[2] and lowers count_[5], so stepping gives count 1 over cells 2 to 4 and 0 again at
    // cell 5; the set XOR works the same way.
    void add(std::size_t first, std::size_t end, std::uint64_t mark) {
        ++count_[first];
        --count_[end];
        set_[first] ^= mark;
        set_[end] ^= mark;
    }
    // Moves to the next cell (the first call to cell 0).
    void step() {
        // count and set are running prefix sums, so after the k-th call they describe cell k - 1.
        // Cells must be stepped in order, once each.
        count += count_[next_];
        set ^= set_[next_];
        ++next_;
    }
    int count = 0;         // values over the cell
    std::uint64_t set = 0; // XOR of their marks: tells two sets apart

private:
    std::vector<int> count_;
    std::vector<std::uint64_t> set_;
    std::size_t next_ = 0;
};

} // namespace

// Must run once per area, because the lambdas below only merge findings added by this call and the
// per-area arrays are written without being cleared.
void DataAreaMap::analyse(Area area) {
    std::vector<std::size_t> here; // the values of this area
    // Conflicts are found per bit, so that narrow values in different bits of one byte do not
    // collide. Unwritten and Unread are judged per byte.
    Coverage writtenBits(kAreaBits), writtenBytes(kDataAreaSize), readBytes(kDataAreaSize);
    for (std::size_t i = 0; i < uses_.size(); ++i) {
        const AreaUse& u = uses_[i];
        if (u.area() != area) continue;
        here.push_back(i);
        // PastEnd keeps the row's full, unclipped range. Only the part inside the area goes on to
        // the coverage.
        if (u.endBit > kAreaBits) findings_.push_back({FindingKind::PastEnd, area, u.firstBit, u.endBit, {u.row}});
        const std::int64_t first = std::min<std::int64_t>(u.firstBit, kAreaBits);
        const std::int64_t end = std::min<std::int64_t>(u.endBit, kAreaBits);
        // A value lying wholly past the end, or of no bits, adds nothing further.
        if (first >= end) continue;
        // The byte range rounds outward: bits 43 to 43 give byteFirst 5 and byteEnd (44 + 7) / 8 =
        // 6.
        const auto byteFirst = static_cast<std::size_t>(first / 8), byteEnd = static_cast<std::size_t>((end + 7) / 8);
        if (u.writes()) {
            writtenBits.add(static_cast<std::size_t>(first), static_cast<std::size_t>(end), markOf(i));
            writtenBytes.add(byteFirst, byteEnd, markOf(i));
        } else {
            readBytes.add(byteFirst, byteEnd, markOf(i));
        }
    }

    // The rows of the writers (or readers) over bits first .. end - 1.
    const auto rowsOver = [&](std::int64_t first, std::int64_t end, bool writers) {
        std::vector<RowRef> rows;
        for (std::size_t i : here) {
            const AreaUse& u = uses_[i];
            if (u.writes() == writers && u.firstBit < end && first < u.endBit) rows.push_back(u.row);
        }
        return rows;
    };
    // A finding over bits first .. end - 1; one right after a finding of the
    // same kind and rows continues it.
    const std::size_t firstOfRuns = findings_.size();
    const auto add = [&](FindingKind kind, std::int64_t first, std::int64_t end, std::vector<RowRef> rows) {
        // Walks back past findings of other kinds to the latest one of this kind, and extends it
        // only if it ends exactly where the new range starts and names the same rows. Any other
        // same-kind finding stops the search.
        for (std::size_t k = findings_.size(); k-- > firstOfRuns;) {
            AreaFinding& f = findings_[k];
            if (f.kind != kind) continue;
            if (f.endBit == first && f.rows == rows) {
                f.endBit = end;
                return;
            }
            break;
        }
        findings_.push_back({kind, area, first, end, std::move(rows)});
    };

    // Two writers on a bit: runs of bits over the same writers.
    std::int64_t runStart = 0;
    // The current run's writer count and mark XOR. Two bits fall in one run only when both agree.
    std::pair<int, std::uint64_t> run{0, 0};
    const auto closeConflict = [&](std::int64_t end) {
        // Only runs with two or more writers are conflicts. The rows are read from the run's first
        // bit, since every bit of a run has the same writers.
        if (run.first >= 2) add(FindingKind::Conflict, runStart, end, rowsOver(runStart, runStart + 1, true));
    };
    // Bytes with at least one bit that has two or more writers, so that they can be drawn and
    // counted as conflicts.
    std::array<bool, kDataAreaSize> conflictByte{};
    for (std::int64_t bit = 0; bit < kAreaBits; ++bit) {
        writtenBits.step();
        const std::pair<int, std::uint64_t> now{writtenBits.count, writtenBits.set};
        // Bit 0 always opens a run. A change in count or set closes the previous run at this bit.
        if (bit == 0 || now != run) {
            if (bit != 0) closeConflict(bit);
            run = now;
            runStart = bit;
        }
        if (now.first >= 2) conflictByte[static_cast<std::size_t>(bit / 8)] = true;
    }
    // The run still open at the end of the area is closed here.
    closeConflict(kAreaBits);

    // Bytes read that no row writes, and bytes written that no row reads:
    // runs of bytes over the same readers and writers.
    std::array<ByteUse, kDataAreaSize>& bytes = bytes_[index(area)];
    AreaSummary& summary = summaries_[index(area)];
    struct ByteState {
        int writers = 0, readers = 0;
        std::uint64_t writerSet = 0, readerSet = 0;
        bool operator==(const ByteState&) const = default;
    };
    ByteState byteRun;
    std::int64_t byteRunStart = 0;
    const auto closeBytes = [&](std::int64_t end) {
        // Readers with no writer give Unwritten, naming the readers of the run's first byte;
        // writers with no reader give Unread, naming the writers. Byte indexes are scaled by 8
        // because findings hold bits.
        if (byteRun.writers == 0 && byteRun.readers > 0)
            add(FindingKind::Unwritten, byteRunStart * 8, end * 8, rowsOver(byteRunStart * 8, byteRunStart * 8 + 8, false));
        else if (byteRun.writers > 0 && byteRun.readers == 0)
            add(FindingKind::Unread, byteRunStart * 8, end * 8, rowsOver(byteRunStart * 8, byteRunStart * 8 + 8, true));
    };
    for (int b = 0; b < kDataAreaSize; ++b) {
        writtenBytes.step();
        readBytes.step();
        const ByteState now{writtenBytes.count, readBytes.count, writtenBytes.set, readBytes.set};
        if (b == 0 || !(now == byteRun)) {
            if (b != 0) closeBytes(b);
            byteRun = now;
            byteRunStart = b;
        }
        const bool written = now.writers > 0, read = now.readers > 0;
        const auto i = static_cast<std::size_t>(b);
        // Conflict takes precedence over every other use, so a byte that is both conflicting and
        // read shows as Conflict.
        bytes[i] = conflictByte[i]      ? ByteUse::Conflict
                   : written && read    ? ByteUse::WrittenAndRead
                   : written            ? ByteUse::Written
                   : read               ? ByteUse::Read
                                        : ByteUse::Free;
        // The bools add as 0 or 1, so each count is a number of bytes, not of values.
        summary.written += written;
        summary.read += read;
        summary.conflicts += conflictByte[i];
    }
    // Closes the last byte run at the end of the area.
    closeBytes(kDataAreaSize);
}

// True when any finding is a Conflict or PastEnd, the two kinds that classOf makes errors.
bool DataAreaMap::hasErrors() const {
    return std::any_of(findings_.begin(), findings_.end(),
                       [](const AreaFinding& f) { return f.findingClass() == FindingClass::Error; });
}

// Byte 5 covers bits 40 to 47. Any value overlapping them is returned, in uses_ order.
std::vector<AreaUse> DataAreaMap::usesOfByte(Area area, int byte) const {
    std::vector<AreaUse> out;
    const std::int64_t first = std::int64_t{byte} * 8, end = first + 8;
    for (const AreaUse& u : uses_)
        if (u.area() == area && u.firstBit < end && first < u.endBit) out.push_back(u);
    return out;
}

// Returns the first use of the row, or nullptr for a disabled rule, a value of no bits or a row
// beyond its table.
const AreaUse* DataAreaMap::useOf(RowRef row) const {
    for (const AreaUse& u : uses_)
        if (u.row == row) return &u;
    return nullptr;
}

// ---------------------------------------------------------------------
// Texts

namespace {
// For example, (3, 3) gives "3" and (0, 3) gives "0-3".
std::string byteRange(std::int64_t first, std::int64_t last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

std::string joined(const std::vector<RowRef>& rows, std::string (*name)(RowRef)) {
    std::string out;
    for (const RowRef& r : rows) {
        if (!out.empty()) out += ", ";
        out += name(r);
    }
    return out;
}
} // namespace

namespace {
// Whole bytes, or a range crossing bytes, print as a byte range: bits 40 to 55 give "5-6", and so
// do bits 43 to 51. Inside one byte, bits 43 to 43 give byte 5, bit 3, and bits 42 to 44 give byte
// 5, bits 2 to 4.
std::string bitsText(std::int64_t firstBit, std::int64_t endBit) {
    const std::int64_t firstByte = firstBit / 8, lastByte = (endBit - 1) / 8;
    const bool whole = firstBit % 8 == 0 && endBit % 8 == 0;
    if (whole || firstByte != lastByte) return byteRange(firstByte, lastByte);
    const std::string byte = std::to_string(firstByte);
    const std::int64_t first = firstBit % 8, last = (endBit - 1) % 8;
    if (first == last) return lang::say(maptext::Bit, {byte, std::to_string(first)});
    return lang::say(maptext::Bits, {byte, std::to_string(first), std::to_string(last)});
}
} // namespace

std::string bytesText(const AreaFinding& f) { return bitsText(f.firstBit, f.endBit); }

std::string useText(const AreaUse& use) {
    return lang::say(use.writes() ? maptext::Writes : maptext::Reads,
                     {rowText(use.row), bitsText(use.firstBit, use.endBit)});
}

// An enum value outside the four cases gives an empty element name.
const char* tableElement(RowTable table) {
    switch (table) {
    case RowTable::Publish: return mqtt::element::Publish;
    case RowTable::Subscribe: return mqtt::element::Subscribe;
    case RowTable::Read: return bacnet::element::Read;
    case RowTable::Write: return bacnet::element::Write;
    }
    return "";
}

// PastEnd findings keep their full range, so the byte range here can run past the area.
std::string findingLine(const AreaFinding& f) {
    return std::string(classWord(f.findingClass())) + " " + areaWord(f.area) + " " +
           byteRange(f.firstByte(), f.lastByte()) + ": " + joined(f.rows, rowName);
}

std::string summaryLine(const DataAreaMap& map, Area area) {
    const AreaSummary s = map.summary(area);
    return std::string(areaWord(area)) + ": " + std::to_string(s.written) + " bytes written, " +
           std::to_string(s.read) + " read, " + std::to_string(s.conflicts) + " conflicts";
}

// Any table other than the first three is treated as Write.
std::string rowText(RowRef row) {
    const int textRow = row.table == RowTable::Publish     ? maptext::Publish
                        : row.table == RowTable::Subscribe ? maptext::Subscribe
                        : row.table == RowTable::Read      ? maptext::Read
                                                           : maptext::Write;
    return lang::say(textRow, {std::to_string(row.row)});
}

std::string findingText(const AreaFinding& f) {
    const int textRow = f.kind == FindingKind::Conflict    ? maptext::Conflict
                        : f.kind == FindingKind::PastEnd   ? maptext::PastEnd
                        : f.kind == FindingKind::Unwritten ? maptext::Unwritten
                                                           : maptext::Unread;
    // The area word comes from the string table, so it follows the active language.
    const std::string area = lang::Msg(f.area == Area::Input ? maptext::InputArea : maptext::OutputArea);
    return lang::say(textRow, {area, bytesText(f), joined(f.rows, rowText)});
}

} // namespace tessivor::image
