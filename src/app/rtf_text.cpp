#include "app/rtf_text.h"

#include "util/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unicode/ucnv.h>
#endif

#include <cctype>
#include <cstdint>
#include <memory>
#include <set>

namespace mervo {
namespace {

struct GroupState {
    bool bold = false, italic = false, underline = false, skip = false;
    int unicodeSkip = 1;
};

// Destinations whose contents are not text. Meeting one of these words sets skip on the current
// group, so everything up to its closing brace is dropped.
const std::set<std::string_view> kSkippedDestinations = {"fonttbl",
                                                         "colortbl",
                                                         "stylesheet",
                                                         "info",
                                                         "pict",
                                                         "header",
                                                         "footer",
                                                         "object",
                                                         "datastore",
                                                         "themedata",
                                                         "latentstyles",
                                                         "listtable",
                                                         "listoverridetable",
                                                         "rsidtbl",
                                                         "generator",
                                                         "xmlnstbl",
                                                         "mmathPr",
                                                         "filetbl",
                                                         "revtbl"};

// 8-bit text in the document's code page to UTF-8. Windows-1252 (the default) and UTF-8 are
// ours; other code pages, single- or double-byte, go through ICU, which SimpleIni links
// already on Linux, or through Windows itself. A code page nobody knows is read as Windows-1252.
std::string decodeCodePage(std::string_view bytes, int codePage) {
    if (codePage == 65001)
        return text::decode8bit(bytes);
    // Zero and negative code pages, like 1252, fall through to the Windows-1252 conversion at the
    // end.
    if (codePage != 1252 && codePage > 0) {
#ifdef _WIN32
        // Windows knows its own code pages.
        const int in = static_cast<int>(bytes.size());
        // The first call, with no output buffer, only asks for the UTF-16 length. A result of 0
        // means the code page or the bytes were refused, and the Windows-1252 fallback is taken.
        const int n =
            MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), in, nullptr, 0);
        if (n > 0) {
            std::u16string wide(static_cast<size_t>(n), u'\0');
            MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), in,
                                reinterpret_cast<wchar_t*>(wide.data()), n);
            return text::utf16ToUtf8(wide);
        }
#else
        UErrorCode err = U_ZERO_ERROR;
        // ICU is asked for "windows-N" first, then "cpN". For example, code page 950 tries
        // "windows-950" and then "cp950".
        UConverter* conv = ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &err);
        if (U_FAILURE(err)) {
            err = U_ZERO_ERROR;
            conv = ucnv_open(("cp" + std::to_string(codePage)).c_str(), &err);
        }
        if (U_SUCCESS(err) && conv) {
            // The unique_ptr closes the converter on every path out of this block.
            std::unique_ptr<UConverter, void (*)(UConverter*)> owned(conv, ucnv_close);
            // The buffer allows two UTF-16 units per input byte plus two. On success n is the
            // number of units written, and the string is cut to that length.
            std::u16string wide(bytes.size() * 2 + 2, u'\0');
            const int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(wide.data()),
                                            static_cast<int32_t>(wide.size()), bytes.data(),
                                            static_cast<int32_t>(bytes.size()), &err);
            if (U_SUCCESS(err)) {
                wide.resize(static_cast<size_t>(n));
                return text::utf16ToUtf8(wide);
            }
        }
#endif
    }
    // Also reached when a Windows or ICU conversion fails, so the whole byte string is then read
    // as Windows-1252.
    return text::cp1252ToUtf8(bytes);
}

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    std::vector<RtfParagraph> run() {
        std::vector<GroupState> stack{GroupState{}};
        size_t pendingSkip = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            // A group boundary ends the gathered byte run, so a multi-byte sequence is never
            // decoded across braces.
            if (c == '{' || c == '}')
                flushBytes();
            if (c == '{') {
                // The '{' is still at i_, which skipGroup needs so that it counts depth from this
                // group.
                if (stack.size() > kMaxDepth) {
                    skipGroup();
                    continue;
                }
                // The new group inherits every setting of its parent, skip included.
                stack.push_back(stack.back());
                ++i_;
                // "{\*\dest ...}" is an optional destination we do not know.
                if (s_.substr(i_, 2) == "\\*")
                    stack.back().skip = true;
            } else if (c == '}') {
                if (stack.size() > 1)
                    stack.pop_back();
                ++i_;
            } else if (c == '\\') {
                ++i_;
                controlWord(stack.back(), pendingSkip);
            } else if (c == '\r' || c == '\n') {
                ++i_;
            } else {
                ++i_;
                if (pendingSkip) {
                    --pendingSkip;
                    continue;
                }
                addByte(stack.back(), s_[i_ - 1]);
            }
        }
        // The last paragraph is stored even without a final \par. Trailing empties are then
        // removed, so input with no text gives an empty vector.
        flushBytes();
        endParagraph();
        // Trailing empty paragraphs carry nothing.
        while (!paras_.empty() && paras_.back().empty())
            paras_.pop_back();
        return paras_;
    }

private:
    // No real document nests this deep; a deeper group (text and all) is passed over, and
    // reading goes on after its end.
    static constexpr size_t kMaxDepth = 1000;

    // Starts on a '{' and moves i_ past its matching '}'. A backslash jumps over the next
    // character, so escaped braces do not change the depth. An unclosed group runs to the end of
    // the input.
    void skipGroup() {
        size_t depth = 0;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '\\')
                ++i_; // "\{" and "\}" are text, no group
            else if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0)
                return;
        }
        // A backslash as the last byte can leave i_ one past the end. Clamping keeps run()'s loop
        // bound and the substr calls in range.
        i_ = s_.size();
    }

    // Entered with i_ just after the backslash. Non-letter symbols are handled first. Otherwise
    // the letters form the word, followed by an optional signed number of at most ten digits and
    // one delimiting space.
    void controlWord(GroupState& g, size_t& pendingSkip) {
        if (i_ >= s_.size())
            return;
        char c = s_[i_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            // \'hh is one text byte in the document's code page. It goes into the byte buffer so
            // that a double-byte character split across two escapes decodes whole. If either
            // character is not hex, strtol stops early and end does not reach the terminator, so
            // the byte is dropped; "\'4x" gives nothing.
            if (c == '\'') {
                if (i_ + 2 <= s_.size()) {
                    std::string hex(s_.substr(i_, 2));
                    i_ += 2;
                    char* end = nullptr;
                    long v = std::strtol(hex.c_str(), &end, 16);
                    if (pendingSkip) {
                        --pendingSkip;
                        return;
                    }
                    if (end && *end == '\0')
                        addByte(g, static_cast<char>(v));
                }
                return;
            }
            // Other symbols, such as \- or \*, end the byte run and produce no text.
            flushBytes();
            if (c == '~') {
                // \~ is a non-breaking space, written as its UTF-8 bytes.
                addText(g, "\xC2\xA0");
            } else if (c == '\\' || c == '{' || c == '}') {
                // \\, \{ and \} stand for the character itself.
                addText(g, std::string_view(&s_[i_ - 1], 1));
            }
            return;
        }
        flushBytes();
        size_t start = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            ++i_;
        std::string_view word = s_.substr(start, i_ - start);
        bool hasArg = false;
        int64_t arg = 0;
        bool neg = false;
        if (i_ < s_.size() && s_[i_] == '-') {
            neg = true;
            ++i_;
        }
        size_t digits = 0;
        // The ten-digit cap keeps the value well inside int64_t. Any further digits stay in the
        // input and are read as text.
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && digits < 10) {
            arg = arg * 10 + (s_[i_] - '0');
            hasArg = true;
            ++i_;
            ++digits;
        }
        if (neg)
            arg = -arg;
        // One space after a control word is its delimiter, not text.
        if (i_ < s_.size() && s_[i_] == ' ')
            ++i_;

        // Listed destinations hide their group. Words handled by no branch here are ignored.
        if (kSkippedDestinations.count(word)) {
            g.skip = true;
        } else if (word == "par" || word == "line") {
            endParagraph();
        } else if (word == "tab") {
            addText(g, "\t");
        } else if (word == "b") {
            g.bold = !hasArg || arg != 0;
        } else if (word == "i") {
            g.italic = !hasArg || arg != 0;
        } else if (word == "ul") {
            g.underline = !hasArg || arg != 0;
        } else if (word == "ulnone") {
            g.underline = false;
        } else if (word == "plain") {
            g.bold = g.italic = g.underline = false;
        } else if (word == "uc") {
            g.unicodeSkip = static_cast<int>(arg);
        } else if (word == "ansicpg" && hasArg) {
            codePage_ = static_cast<int>(arg);
        } else if (word == "u" && hasArg) {
            unicodeChar(g, arg);
            pendingSkip = static_cast<size_t>(std::max(0, g.unicodeSkip));
        }
    }

    // RTF writes \u as a signed 16-bit number; characters beyond the first plane come as a
    // pair of surrogates, which join into one. Anything else is no character.
    void unicodeChar(const GroupState& g, int64_t arg) {
        // Values outside both the signed and the unsigned 16-bit range become U+FFFD.
        if (arg < -32768 || arg > 65535) {
            addText(g, "\xEF\xBF\xBD");
            return;
        }
        const char32_t v = static_cast<char32_t>(arg < 0 ? arg + 65536 : arg);
        if (v >= 0xDC00 && v <= 0xDFFF && highSurrogate_) {
            const char32_t cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (v - 0xDC00);
            highSurrogate_ = 0;
            std::string u;
            text::appendUtf8(u, cp);
            addText(g, u);
            return;
        }
        // A new high half replaces a held one, and the held one is first written as U+FFFD.
        if (v >= 0xD800 && v <= 0xDBFF) {
            flushSurrogate(g);
            highSurrogate_ = v;
            return;
        }
        std::string u;
        // A low half with no high half before it also becomes U+FFFD.
        text::appendUtf8(u, v >= 0xDC00 && v <= 0xDFFF ? char32_t(0xFFFD) : v);
        addText(g, u);
    }

    // Writes a held high half as U+FFFD and forgets it. Nothing happens when none is held.
    void flushSurrogate(const GroupState& g) {
        if (!highSurrogate_)
            return;
        highSurrogate_ = 0;
        addText(g, "\xEF\xBF\xBD");
    }

    // Text bytes are gathered and decoded together, so that a double-byte character written
    // as two bytes (or two \' escapes) stays whole.
    void addByte(const GroupState& g, char b) {
        // Bytes from skipped groups never reach the buffer, so a later flush cannot decode hidden
        // text.
        if (g.skip)
            return;
        // A formatting change ends the run, and the buffer is decoded under the state it started
        // with, kept in bytesState_.
        if (!bytes_.empty() && (bytesState_.bold != g.bold || bytesState_.italic != g.italic ||
                                bytesState_.underline != g.underline))
            flushBytes();
        if (bytes_.empty())
            bytesState_ = g;
        bytes_ += b;
    }

    void flushBytes() {
        if (bytes_.empty())
            return;
        // codePage_ is read at flush time. controlWord flushes before handling any word, so a
        // \ansicpg applies only to bytes gathered after it.
        const std::string decoded = decodeCodePage(bytes_, codePage_);
        bytes_.clear();
        addText(bytesState_, decoded);
    }

    // Appends to the current paragraph's last run when its formatting matches g, otherwise opens a
    // new run. Empty text never creates a run.
    void addText(const GroupState& g, std::string_view t) {
        if (g.skip || t.empty())
            return;
        if (highSurrogate_) {
            // A high surrogate followed by anything but its low half stands alone.
            highSurrogate_ = 0;
            addText(g, "\xEF\xBF\xBD");
        }
        if (cur_.empty() || cur_.back().bold != g.bold || cur_.back().italic != g.italic ||
            cur_.back().underline != g.underline)
            cur_.push_back(RtfRun{std::string(), g.bold, g.italic, g.underline});
        cur_.back().text.append(t.data(), t.size());
    }

    // Stored even when empty, so consecutive \par words keep blank lines between text; run()
    // removes only trailing empties. A held high surrogate is first written as U+FFFD under
    // default formatting.
    void endParagraph() {
        if (highSurrogate_)
            flushSurrogate(GroupState{});
        paras_.push_back(std::move(cur_));
        cur_.clear();
    }

    std::string_view s_;
    size_t i_ = 0;
    // Windows-1252 until the document's \ansicpg says otherwise.
    int codePage_ = 1252;
    std::string bytes_;
    GroupState bytesState_;
    char32_t highSurrogate_ = 0;
    RtfParagraph cur_;
    std::vector<RtfParagraph> paras_;
};

} // namespace

std::vector<RtfParagraph> readRtf(std::string_view rtf) {
    return Reader(rtf).run();
}

} // namespace mervo
