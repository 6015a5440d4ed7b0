#include "app/rtf_text.h"

#include "util/text.h"

#include <cctype>
#include <set>

namespace mervo {
namespace {

struct GroupState {
    bool bold = false, italic = false, underline = false, skip = false;
    int unicodeSkip = 1;
};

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

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    std::vector<RtfParagraph> run() {
        std::vector<GroupState> stack{GroupState{}};
        size_t pendingSkip = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '{') {
                if (stack.size() > 1000)
                    break; // hostile nesting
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
                addText(stack.back(), std::string_view(&s_[i_ - 1], 1));
            }
        }
        endParagraph();
        // Trailing empty paragraphs carry nothing.
        while (!paras_.empty() && paras_.back().empty())
            paras_.pop_back();
        return paras_;
    }

private:
    void controlWord(GroupState& g, size_t& pendingSkip) {
        if (i_ >= s_.size())
            return;
        char c = s_[i_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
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
                        addText(g, text::cp1252ToUtf8(std::string(1, static_cast<char>(v))));
                }
            } else if (c == '~') {
                addText(g, "\xC2\xA0");
            } else if (c == '\\' || c == '{' || c == '}') {
                addText(g, std::string_view(&s_[i_ - 1], 1));
            }
            return;
        }
        size_t start = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            ++i_;
        std::string_view word = s_.substr(start, i_ - start);
        bool hasArg = false;
        long arg = 0;
        bool neg = false;
        if (i_ < s_.size() && s_[i_] == '-') {
            neg = true;
            ++i_;
        }
        size_t digits = 0;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && digits < 10) {
            arg = arg * 10 + (s_[i_] - '0');
            hasArg = true;
            ++i_;
            ++digits;
        }
        if (neg)
            arg = -arg;
        if (i_ < s_.size() && s_[i_] == ' ')
            ++i_;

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
        } else if (word == "u" && hasArg) {
            long v = arg < 0 ? arg + 65536 : arg;
            std::string u;
            text::appendUtf8(u, static_cast<char32_t>(v));
            addText(g, u);
            pendingSkip = static_cast<size_t>(std::max(0, g.unicodeSkip));
        }
    }

    void addText(const GroupState& g, std::string_view t) {
        if (g.skip || t.empty())
            return;
        if (cur_.empty() || cur_.back().bold != g.bold || cur_.back().italic != g.italic ||
            cur_.back().underline != g.underline)
            cur_.push_back(RtfRun{std::string(), g.bold, g.italic, g.underline});
        cur_.back().text.append(t.data(), t.size());
    }

    void endParagraph() {
        paras_.push_back(std::move(cur_));
        cur_.clear();
    }

    std::string_view s_;
    size_t i_ = 0;
    RtfParagraph cur_;
    std::vector<RtfParagraph> paras_;
};

} // namespace

std::vector<RtfParagraph> readRtf(std::string_view rtf) {
    return Reader(rtf).run();
}

} // namespace mervo
