// HID report descriptors from any device, and the reports read and built through them.
// Input: a 2-byte little-endian descriptor length, the descriptor, then report bytes.
#include "fuzz_support.h"

#include "hid/report_builder.h"
#include "hid/report_decoder.h"
#include "hid/report_descriptor.h"

#include <algorithm>
#include <span>

using namespace mervo;
using namespace mervo::hid;

namespace {

// Only a field whose logical range fits its bit width can hold a clamped value exactly. For
// example, a signed 8-bit field allows -128..127, and an unsigned 8-bit field allows a maximum of
// 255. The round-trip check below relies on this.
bool fitsField(const Capability& c) {
    if (c.bitSize == 0 || c.bitSize > 32 || c.logicalMin > c.logicalMax)
        return false;
    if (c.isSigned())
        return c.logicalMin >= -(int64_t(1) << (c.bitSize - 1)) &&
               c.logicalMax < (int64_t(1) << (c.bitSize - 1));
    return c.logicalMax < (int64_t(1) << c.bitSize);
}

// The only input capability of its report, so that nothing else shares its bits or usage.
bool aloneInReport(const TopCollection& tc, const Capability& c) {
    // Counts every input button and value capability carrying the same report ID. A count of one
    // means c itself is the only one.
    size_t n = 0;
    for (const auto* list : {&tc.inputButtons, &tc.inputValues})
        for (const auto& o : *list)
            n += o.reportId == c.reportId ? 1 : 0;
    return n == 1;
}

void readEveryField(const TopCollection& tc, uint8_t id, std::span<const uint8_t> report) {
    for (const auto& c : tc.inputValues) {
        if (c.reportId != id)
            continue;
        // Without a range, usageMax is ignored and only usageMin is read.
        for (uint32_t u = c.usageMin; u <= (c.isRange ? c.usageMax : c.usageMin); ++u) {
            (void)usageValue(tc, c.usagePage, uint16_t(u), id, report);
            // With the usage declared twice the reader takes the first; only a sole one has
            // a range known here.
            size_t declared = 0;
            for (const auto& o : tc.inputValues)
                declared += o.reportId == id && o.usagePage == c.usagePage && u >= o.usageMin &&
                                    u <= (o.isRange ? o.usageMax : o.usageMin)
                                ? 1
                                : 0;
            if (declared != 1)
                continue;
            // The scaled value must lie between the physical bounds in either order. For example,
            // physicalMin 100 and physicalMax -100 accept -100..100.
            if (auto s = scaledUsageValue(tc, c.usagePage, uint16_t(u), id, report))
                FUZZ_CHECK(*s >= std::min(c.physicalMin, c.physicalMax) &&
                               *s <= std::max(c.physicalMin, c.physicalMax),
                           std::to_string(*s));
        }
    }
    // The last argument caps the usages returned, so the list may never exceed 16.
    for (const auto& c : tc.inputButtons)
        if (c.reportId == id)
            FUZZ_CHECK(buttonUsagesOn(tc, c.usagePage, id, report, 16).size() <= 16, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The length is little-endian and capped at the bytes left. For example, 05 00 followed by
    // three bytes gives a length of 3 and an empty report.
    const size_t length = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    const std::span<const uint8_t> descriptor(data + 2, length);
    const std::span<const uint8_t> report(data + 2 + length, size - 2 - length);

    std::string error;
    const auto d = parseReportDescriptor(descriptor, &error);
    if (!d) {
        FUZZ_CHECK(!error.empty(), "a refused descriptor says why");
        return 0;
    }
    for (size_t ci = 0; ci < d->collections.size(); ++ci) {
        const TopCollection& tc = d->collections[ci];
        // A collection without input report IDs is read as report 0.
        for (uint8_t id : tc.inputReportIds.empty() ? std::vector<uint8_t>{0} : tc.inputReportIds)
            readEveryField(tc, id, report);

        InputReportBuilder builder(*d, int(ci));
        for (int h = 1; h <= builder.hatCount(); ++h)
            builder.setHat(h, int(report.empty() ? 0 : report[0] % 9));
        int64_t wanted = 0;
        // Packs up to eight report bytes big-endian. For example, 01 02 gives 258. Eight bytes
        // with a high top bit give a negative value, which the clamp still handles.
        for (size_t i = 0; i < std::min<size_t>(report.size(), 8); ++i)
            wanted = wanted << 8 | report[i];
        for (const auto& c : tc.inputValues) {
            // Sets only the first usage of each field. It answers with the report ID written, or
            // nothing.
            auto id = builder.setValue(c.usagePage, c.usageMin, wanted);
            if (!id)
                continue;
            const auto sent = builder.report(*id);
            // With report IDs the first byte is the ID, so decoding starts after it.
            const size_t skip = d->usesReportIds ? 1 : 0;
            FUZZ_CHECK(sent.size() >= skip, "a report carries its ID");
            if (d->usesReportIds)
                FUZZ_CHECK(sent[0] == *id, "the ID byte comes first");
            const std::span<const uint8_t> body(sent.data() + skip, sent.size() - skip);
            const auto back = usageValue(tc, c.usagePage, c.usageMin, *id, body);
            // Exact readback is checked only for a lone, fitting, non-array field in the report
            // the builder chose. For example, wanted 258 with logical 0..255 must read 255.
            if (c.reportId == *id && aloneInReport(tc, c) && fitsField(c) && !c.isArray)
                FUZZ_CHECK(back == std::clamp(wanted, c.logicalMin, c.logicalMax),
                           std::to_string(back.value_or(-1)) + " for " + std::to_string(wanted));
        }
        for (const auto& c : tc.inputButtons) {
            auto id = builder.setButton(c.usagePage, c.usageMin, true);
            // Constant buttons and shared reports cannot be expected to read back as set.
            if (!id || c.reportId != *id || !aloneInReport(tc, c) || c.isConstant)
                continue;
            const auto sent = builder.report(*id);
            const size_t skip = d->usesReportIds ? 1 : 0;
            const auto on = buttonUsagesOn(tc, c.usagePage, *id,
                                           std::span<const uint8_t>(sent).subspan(skip), 1024);
            FUZZ_CHECK(std::find(on.begin(), on.end(), c.usageMin) != on.end(), "button set is on");
        }
    }
    return 0;
}
