// A small reader for the news file: RTF to paragraphs of plain, bold and italic text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mervo {

struct RtfRun {
    std::string text; // UTF-8
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

using RtfParagraph = std::vector<RtfRun>;

// Reads the text of an RTF document; font tables, colour tables, pictures and other
// destinations are skipped. Malformed input gives whatever text could be read.
std::vector<RtfParagraph> readRtf(std::string_view rtf);

} // namespace mervo
