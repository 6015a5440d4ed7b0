/*
 * Reads a HID device description from a small JSON text by plain string scanning rather than a
 * JSON parser. jsonStringField finds a quoted key followed by a colon and decodes the string after
 * it. parseDeviceDescription needs hex vendor and product IDs and a non-empty hex report
 * descriptor, and takes name, vendor and serial when present. loadDeviceDescription reads the
 * file's bytes and passes them on, with a failure reason written through the optional error
 * pointer.
 */
#include "hid/device_description.h"

#include "hid/report_descriptor.h"
#include "util/text.h"

#include <charconv>

namespace mervo::hid {

std::optional<std::string> jsonStringField(std::string_view json, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    size_t pos = 0;
    // The quoted key is searched anywhere in the text. A match not followed by a colon, such as
    // the same word used as a value, resumes the search just past it.
    while ((pos = json.find(quoted, pos)) != std::string_view::npos) {
        size_t p = pos + quoted.size();
        while (p < json.size() &&
               (json[p] == ' ' || json[p] == '\t' || json[p] == '\r' || json[p] == '\n'))
            ++p;
        if (p >= json.size() || json[p] != ':') {
            pos = p;
            continue;
        }
        ++p;
        while (p < json.size() &&
               (json[p] == ' ' || json[p] == '\t' || json[p] == '\r' || json[p] == '\n'))
            ++p;
        // A key whose value is not a string ends the search with nullopt; later matches are not
        // tried.
        if (p >= json.size() || json[p] != '"')
            return std::nullopt;
        ++p;
        std::string out;
        while (p < json.size() && json[p] != '"') {
            char c = json[p++];
            if (c == '\\' && p < json.size()) {
                char e = json[p++];
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'u':
                    out += '?';
                    p = std::min(json.size(), p + 4);
                    break;
                default:
                    out += e;
                    break;
                }
            } else {
                out += c;
            }
        }
        // A string with no closing quote before the end yields nullopt.
        if (p >= json.size())
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

namespace {
std::optional<uint16_t> hexId(const std::optional<std::string>& s) {
    if (!s)
        return std::nullopt;
    std::string t = text::trim(*s);
    // An optional 0x or 0X prefix is dropped after trimming. For example, " 0x06a3 " becomes
    // "06a3" and parses to 0x06A3.
    if (t.starts_with("0x") || t.starts_with("0X"))
        t = t.substr(2);
    unsigned v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
    // The whole text must be hex digits and fit 16 bits, so "", "12G4" and "10000" are all
    // rejected.
    if (ec != std::errc() || p != t.data() + t.size() || t.empty() || v > 0xFFFF)
        return std::nullopt;
    return uint16_t(v);
}
} // namespace

std::optional<DeviceDescription> parseDeviceDescription(std::string_view json, std::string* error) {
    auto fail = [&](const char* what) -> std::optional<DeviceDescription> {
        if (error)
            *error = what;
        return std::nullopt;
    };
    DeviceDescription d;
    auto vid = hexId(jsonStringField(json, "vendor_id"));
    auto pid = hexId(jsonStringField(json, "product_id"));
    if (!vid || !pid)
        return fail("vendor_id or product_id missing or not hex");
    d.vendorId = *vid;
    d.productId = *pid;
    auto hex = jsonStringField(json, "report_descriptor_hex");
    if (!hex)
        return fail("report_descriptor_hex missing");
    auto bytes = bytesFromHex(*hex);
    // A descriptor that decodes to no bytes is treated like one that is not hex.
    if (!bytes || bytes->empty())
        return fail("report_descriptor_hex is not a list of hex bytes");
    d.descriptor = std::move(*bytes);
    // "product" is preferred, then "name", then an empty name.
    d.name = jsonStringField(json, "product").value_or(jsonStringField(json, "name").value_or(""));
    d.vendor = jsonStringField(json, "vendor").value_or("");
    d.serial = jsonStringField(json, "serial").value_or("");
    return d;
}

std::optional<DeviceDescription> loadDeviceDescription(const std::filesystem::path& file,
                                                       std::string* error) {
    auto bytes = text::readFileBytes(file);
    if (!bytes) {
        if (error)
            *error = "cannot read " + text::pathToUtf8(file);
        return std::nullopt;
    }
    return parseDeviceDescription(*bytes, error);
}

} // namespace mervo::hid
