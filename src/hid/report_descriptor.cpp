/*
 * Parses a HID report descriptor into top-level collections, each with a link-collection tree and
 * lists of input, output and feature capabilities, in the form the Windows HID parser reports
 * them. Parser::run walks the items one by one. Global items update g_, with Push and Pop saving
 * and restoring it on stack_, and local items collect usages in locals_ and pendingMin_. Main
 * items either open and close collections or, through dataItem, reserve bits in a report per kind
 * and ID and turn the collected usages into capabilities; each main item then clears the locals.
 * After the walk, every report's byte length is written into its collection. Fixed limits stop
 * oversized or malformed input with a text error instead of letting it grow unbounded, and
 * bytesFromHex turns text dumps into descriptor bytes.
 */
#include "hid/report_descriptor.h"

#include <algorithm>
#include <cctype>

namespace mervo::hid {
namespace {

// Bounds that no real device comes near; a descriptor beyond them is refused.
constexpr size_t kMaxDescriptorBytes = 16384;
constexpr int kMaxCollectionDepth = 32;
constexpr size_t kMaxGlobalStack = 16;
constexpr size_t kMaxLocalUsages = 1024;
constexpr size_t kMaxNodes = 1024;
constexpr size_t kMaxCaps = 4096;
constexpr uint32_t kMaxReportSize = 1024; // bits per field
constexpr uint32_t kMaxReportCount = 8192;
// The largest report in bits: 8192 data bytes per kind and ID.
constexpr uint32_t kMaxReportBits = 8192 * 8;

// The global item state, copied whole by Push and restored by Pop. Extremes are kept raw with
// their byte size, because their sign can only be settled once both minimum and maximum are known.
struct Globals {
    uint16_t usagePage = 0;
    uint32_t logicalMinRaw = 0, logicalMaxRaw = 0, physicalMinRaw = 0, physicalMaxRaw = 0;
    uint8_t logicalMinSize = 0, logicalMaxSize = 0, physicalMinSize = 0, physicalMaxSize = 0;
    uint32_t unitExponent = 0;
    uint32_t unit = 0;
    uint32_t reportSize = 0;
    uint8_t reportId = 0;
    uint32_t reportCount = 0;
};

// One Usage, or one Usage Minimum/Maximum pair, with its page; a single usage has min equal to
// max.
struct LocalUsage {
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;
    bool isRange = false;
};

// Sign-extends an item's data by its byte size; a zero-size item reads as 0.
int64_t signedValue(uint32_t raw, uint8_t size) {
    switch (size) {
    case 1:
        return int8_t(raw);
    case 2:
        return int16_t(raw);
    case 4:
        return int32_t(raw);
    default:
        return 0;
    }
}

// A maximum written as FF (FF FF ...) with a non-negative minimum means the unsigned value,
// as every common parser reads it.
void resolveRange(uint32_t minRaw, uint8_t minSize, uint32_t maxRaw, uint8_t maxSize,
                  int64_t& outMin, int64_t& outMax) {
    outMin = signedValue(minRaw, minSize);
    // E.g. minimum 0 with a one-byte maximum FF gives 0..255, while minimum FF (-1) with maximum
    // 7F gives -1..127.
    outMax = outMin < 0 ? signedValue(maxRaw, maxSize) : int64_t(maxRaw);
}

class Parser {
public:
    // Returns the parsed descriptor, or nullopt with the reason copied into error.
    std::optional<ReportDescriptor> run(std::span<const uint8_t> bytes, std::string& error);

private:
    // Stores the reason and returns false, so a check can end with return fail(...).
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool mainItem(uint8_t tag, uint32_t data);
    bool dataItem(ReportKind kind, uint32_t data);
    bool openCollection(uint8_t type);
    bool closeCollection();
    uint32_t& reportBits(ReportKind kind, uint8_t id);
    void addCap(TopCollection& tc, ReportKind kind, bool button, Capability cap);
    void clearLocals() {
        locals_.clear();
        pendingMin_.reset();
        pendingMax_.reset();
    }
    bool addLocal(LocalUsage u) {
        if (locals_.size() >= kMaxLocalUsages)
            return fail("too many usages before one main item");
        locals_.push_back(u);
        return true;
    }
    uint16_t pageOf(uint32_t data, uint8_t size) const {
        // A four-byte usage carries its own page in its high half; shorter ones take the current
        // Usage Page.
        return size == 4 ? uint16_t(data >> 16) : g_.usagePage;
    }

    ReportDescriptor out_;
    Globals g_;
    std::vector<Globals> stack_;
    std::vector<LocalUsage> locals_;
    // A Usage Minimum still waiting for its Maximum. It becomes a range when the Maximum arrives,
    // or a single usage at the next data item.
    std::optional<std::pair<uint16_t, uint16_t>> pendingMin_; // page, usage
    std::optional<std::pair<uint16_t, uint16_t>> pendingMax_;
    std::vector<uint16_t> open_; // node indices of open collections in the current top collection
    int depth_ = 0;
    // Capabilities created so far across all collections, checked against kMaxCaps.
    size_t caps_ = 0;
    std::string error_;
};

uint32_t& Parser::reportBits(ReportKind kind, uint8_t id) {
    // Bit counts are kept per kind and report ID across the whole descriptor. A new pair records
    // the collection being parsed, which later receives the report's byte length.
    for (auto& r : out_.reports)
        if (r.kind == kind && r.reportId == id)
            return r.bits;
    out_.reports.push_back({kind, id, 0, int(out_.collections.size()) - 1});
    return out_.reports.back().bits;
}

bool Parser::openCollection(uint8_t type) {
    if (depth_ >= kMaxCollectionDepth)
        return fail("collections nested too deep");
    // The collection's usage is the first local usage, else a pending Usage Minimum, else usage 0
    // on the current page.
    uint16_t usagePage = g_.usagePage, usage = 0;
    if (!locals_.empty()) {
        usagePage = locals_.front().page;
        usage = locals_.front().min;
    } else if (pendingMin_) {
        usagePage = pendingMin_->first;
        usage = pendingMin_->second;
    }
    // A collection at depth 0 starts a new top-level collection whose node 0 is the root; all
    // fields go to it until it closes.
    if (depth_ == 0) {
        TopCollection tc;
        tc.usagePage = usagePage;
        tc.usage = usage;
        LinkCollectionNode n;
        n.usagePage = usagePage;
        n.usage = usage;
        n.collectionType = type;
        tc.nodes.push_back(n);
        out_.collections.push_back(std::move(tc));
        open_.assign(1, 0);
    } else {
        auto& nodes = out_.collections.back().nodes;
        if (nodes.size() >= kMaxNodes)
            return fail("too many collections");
        uint16_t parent = open_.back();
        uint16_t index = uint16_t(nodes.size());
        LinkCollectionNode n;
        n.usagePage = usagePage;
        n.usage = usage;
        n.parent = parent;
        n.collectionType = type;
        nodes.push_back(n);
        LinkCollectionNode& p = nodes[parent];
        // firstChild 0 means no child, which works because node 0 is the root and never anyone's
        // child. New children go to the end of the sibling chain, so descriptor order is kept.
        if (p.firstChild == 0) {
            p.firstChild = index;
        } else {
            uint16_t c = p.firstChild;
            while (nodes[c].nextSibling != 0)
                c = nodes[c].nextSibling;
            nodes[c].nextSibling = index;
        }
        ++p.numberOfChildren;
        open_.push_back(index);
    }
    ++depth_;
    return true;
}

bool Parser::closeCollection() {
    if (depth_ == 0)
        return fail("End Collection without a Collection");
    --depth_;
    // open_ holds one node index per open level with the innermost last, which dataItem uses as
    // the field's link collection.
    open_.pop_back();
    return true;
}

void Parser::addCap(TopCollection& tc, ReportKind kind, bool button, Capability cap) {
    // Counted here for every capability, so the limit spans all lists and collections.
    ++caps_;
    std::vector<Capability>* list = nullptr;
    switch (kind) {
    case ReportKind::Input:
        list = button ? &tc.inputButtons : &tc.inputValues;
        break;
    case ReportKind::Output:
        list = button ? &tc.outputButtons : &tc.outputValues;
        break;
    case ReportKind::Feature:
        list = button ? &tc.featureButtons : &tc.featureValues;
        break;
    }
    list->push_back(std::move(cap));
}

bool Parser::dataItem(ReportKind kind, uint32_t data) {
    // These limits are checked before the depth test, so oversized globals fail the parse even for
    // a field outside every collection.
    if (g_.reportSize > kMaxReportSize)
        return fail("Report Size " + std::to_string(g_.reportSize) + " too large");
    if (g_.reportCount > kMaxReportCount)
        return fail("Report Count " + std::to_string(g_.reportCount) + " too large");
    if (depth_ == 0) // a field outside every collection belongs to no device
        return true;
    TopCollection& tc = out_.collections.back();
    uint32_t& bits = reportBits(kind, g_.reportId);
    const uint32_t start = bits;
    // Cannot overflow: the limits above cap it at 1024 × 8192 bits.
    const uint32_t total = g_.reportSize * g_.reportCount;
    // Fields of one kind and ID are laid out back to back in item order. E.g. Report Size 8 and
    // Count 3 after 16 bits of the same report take bits 16..39.
    if (bits + total > kMaxReportBits)
        return fail("report " + std::to_string(g_.reportId) + " longer than " +
                    std::to_string(kMaxReportBits / 8) + " bytes");
    bits += total;
    // Only input and feature report IDs are listed per collection.
    if (kind != ReportKind::Output) {
        auto& ids = kind == ReportKind::Input ? tc.inputReportIds : tc.featureReportIds;
        if (std::find(ids.begin(), ids.end(), g_.reportId) == ids.end())
            ids.push_back(g_.reportId);
    }

    const bool constant = data & 0x01;
    const bool variable = data & 0x02;
    if (pendingMin_) { // a Usage Minimum without a Maximum names one usage
        if (!addLocal({pendingMin_->first, pendingMin_->second, pendingMin_->second, false}))
            return false;
        pendingMin_.reset();
    }
    // Padding still reserved its bits above, so later fields keep their offsets; a constant field
    // that has usages still becomes a capability.
    if (total == 0 || (constant && locals_.empty()))
        return true; // padding
    if (caps_ >= kMaxCaps)
        return fail("too many fields");

    Capability base;
    base.kind = kind;
    base.reportId = g_.reportId;
    base.linkCollection = open_.back();
    base.linkUsagePage = tc.nodes[open_.back()].usagePage;
    base.linkUsage = tc.nodes[open_.back()].usage;
    // Keeps the main item's low nine flag bits as given.
    base.bitField = uint16_t(data & 0x1FF);
    base.isArray = !variable;
    base.isConstant = constant;
    base.hasNull = data & 0x40;
    // The field is one byte, so sizes over 255 are stored as 255; the readers in the report
    // builder and decoder skip any field over 32 bits.
    base.bitSize = uint8_t(std::min<uint32_t>(g_.reportSize, 255));
    resolveRange(g_.logicalMinRaw, g_.logicalMinSize, g_.logicalMaxRaw, g_.logicalMaxSize,
                 base.logicalMin, base.logicalMax);
    resolveRange(g_.physicalMinRaw, g_.physicalMinSize, g_.physicalMaxRaw, g_.physicalMaxSize,
                 base.physicalMin, base.physicalMax);
    // When both physical extremes are 0, whether given or unset, the logical range serves as the
    // physical one.
    if (base.physicalMin == 0 && base.physicalMax == 0) {
        base.physicalMin = base.logicalMin;
        base.physicalMax = base.logicalMax;
    }
    base.units = g_.unit;
    base.unitExponent = g_.unitExponent;

    std::vector<LocalUsage> usages = locals_;
    // A field with no usage at all gets usage 0 on the current page.
    if (usages.empty())
        usages.push_back({g_.usagePage, 0, 0, false});

    // Each usage entry of an array gets its own capability covering all of the array's fields at
    // the same offset. Each also carries the whole usage list, so a selector can be mapped across
    // entries; the decoder reads the shared fields only once.
    if (!variable) {
        // An array: each field selects one usage of the list; buttons in Windows' terms.
        std::vector<UsageRange> list;
        for (const auto& u : usages)
            list.push_back({u.page, u.min, u.max});
        for (const auto& u : usages) {
            if (caps_ >= kMaxCaps)
                return fail("too many fields");
            Capability c = base;
            c.usagePage = u.page;
            c.isRange = u.isRange;
            c.usageMin = u.min;
            c.usageMax = u.max;
            c.bitOffset = start;
            c.reportCount = uint16_t(g_.reportCount);
            c.arrayUsages = list;
            addCap(tc, kind, true, std::move(c));
        }
        return true;
    }

    // Variable fields take the usages in order; the last usage repeats for the rest.
    const bool button = g_.reportSize == 1;
    uint32_t field = 0;
    // Usages left over once every field has one are ignored.
    for (size_t i = 0; i < usages.size() && field < g_.reportCount; ++i) {
        const auto& u = usages[i];
        const bool last = i + 1 == usages.size();
        uint32_t span = u.isRange ? uint32_t(u.max - u.min + 1) : 1;
        // E.g. Usage X, Usage Y and Report Count 4 give X field 0 and Y fields 1..3. A range
        // longer than the fields left is cut short.
        if (last || field + span > g_.reportCount)
            span = g_.reportCount - field;
        if (caps_ >= kMaxCaps)
            return fail("too many fields");
        Capability c = base;
        c.usagePage = u.page;
        c.isRange = u.isRange;
        c.usageMin = u.min;
        c.usageMax = u.isRange ? u.max : u.min;
        c.bitOffset = start + field * g_.reportSize;
        c.reportCount = uint16_t(span);
        addCap(tc, kind, button, std::move(c));
        field += span;
    }
    return true;
}

bool Parser::mainItem(uint8_t tag, uint32_t data) {
    bool ok = true;
    switch (tag) {
    case 0x8:
        ok = dataItem(ReportKind::Input, data);
        break;
    case 0x9:
        ok = dataItem(ReportKind::Output, data);
        break;
    case 0xB:
        ok = dataItem(ReportKind::Feature, data);
        break;
    case 0xA:
        ok = openCollection(uint8_t(data));
        break;
    case 0xC:
        ok = closeCollection();
        break;
    default:
        break; // reserved main items carry nothing we use
    }
    // Locals apply to one main item only, whatever its kind and even when it fails.
    clearLocals();
    return ok;
}

std::optional<ReportDescriptor> Parser::run(std::span<const uint8_t> bytes, std::string& error) {
    auto refuse = [&]() -> std::optional<ReportDescriptor> {
        error = error_;
        return std::nullopt;
    };
    if (bytes.empty()) {
        error_ = "empty descriptor";
        return refuse();
    }
    if (bytes.size() > kMaxDescriptorBytes) {
        error_ = "descriptor of " + std::to_string(bytes.size()) + " bytes is too long";
        return refuse();
    }
    size_t pos = 0;
    while (pos < bytes.size()) {
        const uint8_t prefix = bytes[pos];
        // A long item is a prefix, a data size byte, a tag byte and then the data.
        if (prefix == 0xFE) { // long item: skipped whole
            if (pos + 1 >= bytes.size()) {
                error_ = "truncated long item at byte " + std::to_string(pos);
                return refuse();
            }
            const size_t len = bytes[pos + 1];
            if (pos + 3 + len > bytes.size()) {
                error_ = "truncated long item at byte " + std::to_string(pos);
                return refuse();
            }
            pos += 3 + len;
            continue;
        }
        // The low two bits code 0, 1, 2 or 4 data bytes; the data that follows is little-endian.
        static constexpr uint8_t kSizes[4] = {0, 1, 2, 4};
        const uint8_t size = kSizes[prefix & 0x03];
        const uint8_t type = (prefix >> 2) & 0x03;
        const uint8_t tag = prefix >> 4;
        if (pos + 1 + size > bytes.size()) {
            error_ = "truncated item at byte " + std::to_string(pos);
            return refuse();
        }
        uint32_t data = 0;
        for (uint8_t i = 0; i < size; ++i)
            data |= uint32_t(bytes[pos + 1 + i]) << (8 * i);
        pos += 1 + size;

        bool ok = true;
        if (type == 0) {
            ok = mainItem(tag, data);
        } else if (type == 1) {
            switch (tag) {
            case 0x0:
                g_.usagePage = uint16_t(data);
                break;
            case 0x1:
                g_.logicalMinRaw = data;
                g_.logicalMinSize = size;
                break;
            case 0x2:
                g_.logicalMaxRaw = data;
                g_.logicalMaxSize = size;
                break;
            case 0x3:
                g_.physicalMinRaw = data;
                g_.physicalMinSize = size;
                break;
            case 0x4:
                g_.physicalMaxRaw = data;
                g_.physicalMaxSize = size;
                break;
            case 0x5:
                g_.unitExponent = data;
                break;
            case 0x6:
                g_.unit = data;
                break;
            case 0x7:
                g_.reportSize = data;
                break;
            case 0x8:
                // Only IDs 1..255 are accepted.
                if (data == 0 || data > 255)
                    ok = fail("invalid Report ID " + std::to_string(data));
                g_.reportId = uint8_t(data);
                // Once any Report ID appears, every report is taken to start with an ID byte.
                out_.usesReportIds = true;
                break;
            case 0x9:
                g_.reportCount = data;
                break;
            case 0xA:
                // Push fails when it is nested more than 16 deep; the state is left as it was.
                if (stack_.size() >= kMaxGlobalStack)
                    ok = fail("Push nested too deep");
                else
                    stack_.push_back(g_);
                break;
            case 0xB:
                if (stack_.empty()) {
                    ok = fail("Pop without Push");
                } else {
                    g_ = stack_.back();
                    stack_.pop_back();
                }
                break;
            default:
                break;
            }
        } else if (type == 2) {
            switch (tag) {
            case 0x0:
                ok = addLocal({pageOf(data, size), uint16_t(data), uint16_t(data), false});
                break;
            case 0x1:
                // A second Minimum before any Maximum replaces the first.
                pendingMin_ = {pageOf(data, size), uint16_t(data)};
                break;
            case 0x2:
                // A Maximum after a Minimum forms a range on the Minimum's page, with reversed
                // bounds swapped; a lone Maximum counts as a single usage.
                if (pendingMin_) {
                    uint16_t lo = pendingMin_->second, hi = uint16_t(data);
                    if (hi < lo)
                        std::swap(lo, hi);
                    ok = addLocal({pendingMin_->first, lo, hi, true});
                    pendingMin_.reset();
                } else {
                    ok = addLocal({pageOf(data, size), uint16_t(data), uint16_t(data), false});
                }
                break;
            default:
                break; // designators, strings and delimiters name nothing we use
            }
        }
        // type 3 (reserved) is skipped like an unknown item
        if (!ok)
            return refuse();
    }
    // A collection left open, or a descriptor with no collection at all, refuses the whole
    // descriptor.
    if (depth_ != 0) {
        error_ = "collection not closed";
        return refuse();
    }
    if (out_.collections.empty()) {
        error_ = "no collection";
        return refuse();
    }
    for (auto& r : out_.reports) {
        if (r.collection < 0)
            continue;
        TopCollection& tc = out_.collections[size_t(r.collection)];
        // Byte lengths include one byte for the report ID even when IDs are not used, e.g. 20 bits
        // give 3 + 1 = 4; the longest report of each kind sets the length.
        uint16_t len = uint16_t((r.bits + 7) / 8 + 1);
        uint16_t& target = r.kind == ReportKind::Input    ? tc.inputReportByteLength
                           : r.kind == ReportKind::Output ? tc.outputReportByteLength
                                                          : tc.featureReportByteLength;
        target = std::max(target, len);
    }
    return std::move(out_);
}

} // namespace

// The collection an input report ID belongs to, or -1 when no input field uses that ID.
int ReportDescriptor::collectionOfInputReport(uint8_t reportId) const {
    for (const auto& r : reports)
        if (r.kind == ReportKind::Input && r.reportId == reportId)
            return r.collection;
    return -1;
}

// Data bytes only, without the ID byte, and 0 for an unknown ID; e.g. 20 bits give 3.
size_t ReportDescriptor::inputReportDataBytes(uint8_t reportId) const {
    for (const auto& r : reports)
        if (r.kind == ReportKind::Input && r.reportId == reportId)
            return (r.bits + 7) / 8;
    return 0;
}

std::optional<ReportDescriptor> parseReportDescriptor(std::span<const uint8_t> bytes,
                                                      std::string* error) {
    std::string err;
    Parser p;
    auto result = p.run(bytes, err);
    // error is written only on failure and may be null.
    if (!result && error)
        *error = err;
    return result;
}

// Accepts pairs of hex digits, optionally separated by whitespace, commas or colons, each pair
// optionally prefixed with 0x. E.g. "05 01, 0x09:02" gives 05 01 09 02, and "0501" gives 05 01. A
// lone or invalid digit fails the whole string, and empty input gives an empty vector.
std::optional<std::vector<uint8_t>> bytesFromHex(std::string_view hex) {
    std::vector<uint8_t> out;
    size_t i = 0;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = char(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    while (i < hex.size()) {
        while (i < hex.size() &&
               (std::isspace(static_cast<unsigned char>(hex[i])) || hex[i] == ',' || hex[i] == ':'))
            ++i;
        if (i >= hex.size())
            break;
        // The 0x is skipped only right before a pair, so a 0x with no digits after it fails.
        if (hex.substr(i, 2) == "0x" || hex.substr(i, 2) == "0X")
            i += 2;
        int hi = i < hex.size() ? digit(hex[i]) : -1;
        int lo = i + 1 < hex.size() ? digit(hex[i + 1]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(uint8_t(hi * 16 + lo));
        i += 2;
    }
    return out;
}

} // namespace mervo::hid
