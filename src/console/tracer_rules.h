// The tracer's rules that need no state: what its fields accept, the offset spec text built
// from the offset controls, the control a list item names, the parameter sweep, the LVar list
// file and the text of a saved watching list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

// Field rules. The offset field keeps only "0"-"9" and upper-case "A"-"F" (lower-case letters
// are dropped, not converted). A number field keeps its text when it is digits with at most one
// "." and a "-" only in front, else it becomes `def`; the evaluation field the same with "*"
// and "/" allowed too.
std::string offsetFieldText(std::string_view typed);
std::string numberFieldText(std::string_view typed, std::string_view def);
std::string evaluationFieldText(std::string_view typed, std::string_view def);

// The offset's value; 0 when empty, and nullopt past 0xFFFF (FSUIPC has no such offset).
std::optional<uint32_t> offsetValue(std::string_view field);

enum class OffsetType { UB, UW, UD, DD, DBL, STR };
enum class OffsetFormat { DEC, HEX, BIN };

const char* offsetTypeCode(OffsetType t); // "UB" … "DB", "ST"
const char* offsetFormatCode(OffsetFormat f);

struct OffsetControls {
    std::string offset; // the field as shown
    OffsetType type = OffsetType::UB;
    OffsetFormat format = OffsetFormat::DEC;
    std::string length = "1";        // STR only
    std::string evaluation = "*1/1"; // DEC only
    std::string description;
};

// The spec text; nullopt when the offset is 0 or out of range. The evaluation is part of it
// only when asked for and the format is DEC (an empty evaluation field gives an empty field).
std::optional<std::string> offsetSpec(const OffsetControls& c, bool withEvaluation,
                                      bool withDescription);
// "OS:" + spec + ":" + value with the first "::" made ":" (the spec ends in an empty field).
std::string offsetSetCommand(std::string_view spec, std::string_view value);

// The control a list item names: by number the text before its first space, by name the text
// from the second character after its first space.
std::string controlOfItem(std::string_view item, bool byNumber);
bool isControlNumber(std::string_view text);

// A number field as an integer parameter: its value rounded toward zero; nullopt when it
// holds no number.
std::optional<int64_t> fieldInteger(std::string_view text);

// The parameters of a sweep from `from` while below `to`, by `step`. A step of 0, a step that
// moves away from `to` or to < from gives an error text instead, so a scan always ends.
class ControlSweep {
public:
    static std::optional<ControlSweep> make(int64_t from, int64_t to, int64_t step,
                                            std::string* error);
    // The next parameter; nullopt when the sweep is done.
    std::optional<int64_t> next();
    int64_t count() const; // how many parameters the whole sweep sends

private:
    ControlSweep(int64_t from, int64_t to, int64_t step)
        : p_(from), from_(from), to_(to), step_(step) {}
    int64_t p_, from_, to_, step_;
};

// The LVar list file: one name per line, blank lines and names with control characters
// skipped, 8-bit bytes read as the shared reader reads them, duplicates dropped, sorted.
// nullopt when it cannot be read; `error` says why.
std::optional<std::vector<std::string>> readLvarListFile(const std::filesystem::path& file,
                                                         std::string* error = nullptr);

// True while another process holds the file open for writing where the system says so
// (Windows share modes); elsewhere false, and the caller waits for the file to settle.
bool fileLockedByOther(const std::filesystem::path& file);

// A saved watching list: "1" per watched entry, "0" per other one.
std::string watchingText(const std::vector<bool>& marks);
// The marks a saved text gives for a list of `size` entries. A text saved for a list of
// another length is cut or padded with "0", and anything but "1" counts as not watched.
std::vector<bool> watchingMarks(std::string_view text, size_t size);

// The n seconds of "It will take about n seconds…": one command per 200 ms, rounded.
int confirmSeconds(size_t count);

} // namespace mervo
