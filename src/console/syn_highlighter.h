// A line tokenizer for syntax colouring, independent of any text control: set a line, then
// walk its tokens; each has a kind and an attribute (name, colour, style). A small range state
// is kept between lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mervo {

struct SynColour {
    uint8_t r = 0, g = 0, b = 0;
};

struct SynAttribute {
    std::string_view name;
    bool hasColour = false; // false: the control's default colour
    SynColour colour;
    bool italic = false;
};

// The roles a control asks default attributes for.
enum class SynRole { Comment, Identifier, Keyword, String, Space };

class SynHighlighter {
public:
    virtual ~SynHighlighter() = default;

    // Starts a line (UTF-16, as the control holds it) and moves to its first token.
    void setLine(std::u16string_view line, int lineNumber);
    virtual void next() = 0;
    bool getEol() const { return eol_; }
    int getTokenKind() const { return kind_; }
    size_t getTokenPos() const { return tokenPos_; }
    size_t getTokenLength() const { return run_ - tokenPos_; }
    std::u16string_view getToken() const { return line_.substr(tokenPos_, run_ - tokenPos_); }
    virtual const SynAttribute* getTokenAttribute() const = 0;
    virtual const SynAttribute* getDefaultAttribute(SynRole role) const = 0;
    virtual bool isIdentChar(char16_t c) const = 0;

    int getRange() const { return range_; }
    void setRange(int range) { range_ = range; }
    void resetRange() { range_ = 0; }
    // The state the next line starts in; states that end with the line give 0.
    virtual int rangeForNextLine() const { return 0; }

    virtual std::string getKeyWords() const = 0;
    virtual std::string getLanguageName() const = 0;
    virtual std::string getSampleSource() const = 0;
    virtual std::string getDefaultFilter() const = 0;

protected:
    char16_t at(size_t i) const { return i < line_.size() ? line_[i] : u'\0'; }

    std::u16string_view line_;
    size_t run_ = 0;
    size_t tokenPos_ = 0;
    int kind_ = 0;
    int range_ = 0;
    bool eol_ = false;
    int lineNumber_ = 0;
};

} // namespace mervo
