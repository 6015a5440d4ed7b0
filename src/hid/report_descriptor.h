// HID report descriptors: our own parser, giving per top-level collection the link collection
// tree and the button and value capabilities in the shape the Windows HID parser reports them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mervo::hid {

enum class ReportKind : uint8_t { Input, Output, Feature };

struct LinkCollectionNode {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t parent = 0;
    uint16_t numberOfChildren = 0;
    uint16_t nextSibling = 0; // 0 = none
    uint16_t firstChild = 0;  // 0 = none
    uint8_t collectionType = 0;
};

struct UsageRange {
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;
};

// One field group of a main item. For a variable item every report field is one usage; for an
// array item (`isArray`) each field holds an index into the usage list.
struct Capability {
    ReportKind kind = ReportKind::Input;
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isRange = false;
    uint16_t usageMin = 0; // the usage itself when not a range
    uint16_t usageMax = 0;
    uint16_t linkCollection = 0;
    uint16_t linkUsagePage = 0;
    uint16_t linkUsage = 0;
    uint16_t bitField = 0; // the main item's data bits (0x02 variable, 0x40 null state, ...)
    bool isArray = false;
    bool isConstant = false;
    bool hasNull = false;
    uint8_t bitSize = 0;      // bits per field
    uint16_t reportCount = 0; // fields covered by this capability
    uint32_t bitOffset = 0;   // of the first field, from the first data byte (after the ID)
    int64_t logicalMin = 0;
    int64_t logicalMax = 0;
    int64_t physicalMin = 0; // equal to the logical range when the descriptor gives none
    int64_t physicalMax = 0;
    uint32_t units = 0;
    uint32_t unitExponent = 0;
    // Array items only: the usages the field values select, in order (value logicalMin picks
    // the first usage of the first range).
    std::vector<UsageRange> arrayUsages;

    bool isSigned() const { return logicalMin < 0; }
    uint16_t usageCount() const { return isRange ? uint16_t(usageMax - usageMin + 1) : 1; }
};

struct TopCollection {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    std::vector<LinkCollectionNode> nodes; // node 0 is the top-level collection
    std::vector<Capability> inputButtons;
    std::vector<Capability> inputValues;
    std::vector<Capability> outputButtons;
    std::vector<Capability> outputValues;
    std::vector<Capability> featureButtons;
    std::vector<Capability> featureValues;
    std::vector<uint8_t> inputReportIds;
    std::vector<uint8_t> featureReportIds;
    // Longest report of each kind in bytes, the report ID byte included (as Windows counts).
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
};

struct ReportLayout {
    ReportKind kind = ReportKind::Input;
    uint8_t reportId = 0;
    uint32_t bits = 0;
    int collection = 0;
};

struct ReportDescriptor {
    bool usesReportIds = false;
    std::vector<TopCollection> collections;
    std::vector<ReportLayout> reports;

    // The top-level collection that declares input report `reportId`; -1 when none does.
    int collectionOfInputReport(uint8_t reportId) const;
    // Data bytes (after the ID byte) of an input report with this ID.
    size_t inputReportDataBytes(uint8_t reportId) const;
};

// Parses a descriptor. A malformed or hostile one (truncated items, unbalanced collections,
// absurd sizes or counts) gives nullopt and the reason in `error`; the work is linear in the
// descriptor's length.
std::optional<ReportDescriptor> parseReportDescriptor(std::span<const uint8_t> bytes,
                                                      std::string* error = nullptr);

// "05 01 09 04 ..." to bytes; nullopt on a bad token.
std::optional<std::vector<uint8_t>> bytesFromHex(std::string_view hex);

} // namespace mervo::hid
