/*
 * Splits one line of Lua at a time into coloured tokens for the editor. next() reads one token of
 * line_ starting at run_, sets kind_, and records in range_ a construct still open at the line's
 * end. range_ holds a state in its low kStateBits and a long-bracket level above them, and
 * rangeForNextLine chooses which of these carry into the next line. Words are classified through a
 * lazily built, case-insensitive table drawn from five word lists, and attributeOf maps each kind
 * to one of the static attributes, returned by address.
 */
#include "editor/syn_lua.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mervo {
namespace {

constexpr SynAttribute kComments{"Comments", true, {244, 116, 0}, true};
constexpr SynAttribute kCommentsMulti{"CommentsMulti", true, {152, 108, 82}, true};
constexpr SynAttribute kFsuipc{"Fsuipc", true, {255, 217, 85}, false};
constexpr SynAttribute kFsuipc2{"Fsuipc2", true, {255, 217, 85}, false};
constexpr SynAttribute kFunctions{"Functions", true, {153, 251, 175}, false};
constexpr SynAttribute kIdentifier{"Identifier", false, {}, false};
constexpr SynAttribute kReserved{"ReservedWord", true, {255, 128, 192}, false};
constexpr SynAttribute kMervo{"Mervo", true, {117, 186, 255}, false};
constexpr SynAttribute kNumber{"Number", true, {250, 69, 69}, false};
constexpr SynAttribute kOperator{"Operator", true, {167, 234, 248}, false};
constexpr SynAttribute kSpace{"Space", false, {}, false};
constexpr SynAttribute kString{"String", true, {128, 255, 128}, false};
constexpr SynAttribute kString2{"String2", true, {128, 255, 128}, false};
constexpr SynAttribute kStructure{"Structure", true, {167, 234, 248}, false};

// Each list pairs a token kind with its words in the spelling that getKeyWords returns.
struct WordList {
    int kind;
    std::initializer_list<std::string_view> words;
};

const std::array<WordList, 5>& wordLists() {
    static const std::array<WordList, 5> lists{{
        // Every Lua keyword, and the old library calls the framework's files still use.
        {TSynLua::Structure,
         {"and",     "break",    "do",       "dostring", "else", "elseif", "end",   "false", "for",
          "foreach", "foreachi", "function", "goto",     "if",   "in",     "local", "nil",   "not",
          "or",      "repeat",   "return",   "then",     "true", "until",  "while"}},
        {TSynLua::ReservedWord, {"mervo"}},
        {TSynLua::DisplayFunction, {"Dsp0", "Dsp1", "DspALT", "DspHDG", "DspShow", "DspSPD"}},
        {TSynLua::FrameworkCall,
         {"com.close",        "com.gethidbuttons", "com.gethidcount",  "com.gethidvalue",
          "com.open",         "com.openhid",       "com.read",         "com.readlast",
          "com.test",         "com.testhidbutton", "com.write",        "com.writefeature",
          "event.button",     "event.cancel",      "event.com",        "event.control",
          "event.flag",       "event.gfd",         "event.intercept",  "event.key",
          "event.offset",     "event.param",       "event.sim",        "event.timer",
          "event.vriread",    "ipc.ask",           "ipc.btnPress",     "ipc.btnRelease",
          "ipc.btnToggle",    "ipc.buttons",       "ipc.clearbitsUB",  "ipc.clearbitsUD",
          "ipc.clearbitsUW",  "ipc.clearflag",     "ipc.control",      "ipc.display",
          "ipc.elapsedtime",  "ipc.exit",          "ipc.get",          "ipc.getdisplay",
          "ipc.getLvarId",    "ipc.getLvarName",   "ipc.keypress",     "ipc.keypressplus",
          "ipc.lineDisplay",  "ipc.log",           "ipc.macro",        "ipc.readDBL",
          "ipc.readDD",       "ipc.readFLT",       "ipc.readLvar",     "ipc.readPOV",
          "ipc.readSB",       "ipc.readSD",        "ipc.readSTR",      "ipc.readStruct",
          "ipc.readSW",       "ipc.readUB",        "ipc.readUD",       "ipc.readUW",
          "ipc.runlua",       "ipc.set",           "ipc.setbitsUB",    "ipc.setdisplay",
          "ipc.setflag",      "ipc.sleep",         "ipc.testbutton",   "ipc.testflag",
          "ipc.togglebitsUB", "ipc.togglebitsUD",  "ipc.togglebitsUW", "ipc.toggleflag",
          "ipc.writeDBL",     "ipc.writeDD",       "ipc.writeFLT",     "ipc.writeLvar",
          "ipc.writeSB",      "ipc.writeSD",       "ipc.writeSTR",     "ipc.writeStruct",
          "ipc.writeSW",      "ipc.writeUB",       "ipc.writeUD",      "ipc.writeUW",
          "logic.And",        "logic.Nand",        "logic.Nor",        "logic.Not",
          "logic.Or",         "logic.Shl",         "logic.Shr",        "logic.Xor"}},
        {TSynLua::LibraryCall,
         {"coroutine.running", "io.close",        "io.flush",       "io.input",
          "io.lines",          "io.open",         "io.output",      "io.popen",
          "io.read",           "io.stderr",       "io.stdin",       "io.stdout",
          "io.tmpfile",        "io.type",         "io.write",       "math.abs",
          "math.acos",         "math.asin",       "math.atan",      "math.atan2",
          "math.ceil",         "math.cos",        "math.cosh",      "math.deg",
          "math.exp",          "math.floor",      "math.fmod",      "math.frexp",
          "math.huge",         "math.ldexp",      "math.log",       "math.log10",
          "math.max",          "math.min",        "math.mod",       "math.modf",
          "math.pi",           "math.pow",        "math.rad",       "math.random",
          "math.randomseed",   "math.sin",        "math.sinh",      "math.sqrt",
          "math.tan",          "math.tanh",       "os.clock",       "os.date",
          "os.difftime",       "os.execute",      "os.exit",        "os.getenv",
          "os.remove",         "os.rename",       "os.setlocale",   "os.time",
          "os.tmpname",        "package.cpath",   "package.loaded", "package.loadlib",
          "package.path",      "package.preload", "package.seeall", "string.byte",
          "string.char",       "string.dump",     "string.find",    "string.format",
          "string.gfind",      "string.gmatch",   "string.gsub",    "string.len",
          "string.lower",      "string.match",    "string.rep",     "string.reverse",
          "string.sub",        "string.upper",    "table.concat",   "table.foreach",
          "table.foreachi",    "table.getn",      "table.insert",   "table.maxn",
          "table.remove",      "table.setn",      "table.sort"}},
    }};
    return lists;
}

// Only A to Z change; any other value passes through as its low byte, and callers pass ASCII only.
char lowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
}

// Every word lower-cased, mapped to its kind; identifiers are matched ignoring case.
struct WordTable {
    std::vector<std::string> storage;
    std::unordered_map<std::string_view, int> kinds;
    size_t longest = 0;
    WordTable() {
        size_t n = 0;
        for (const auto& l : wordLists())
            n += l.words.size();
        storage.reserve(n);
        for (const auto& l : wordLists())
            for (std::string_view w : l.words) {
                std::string s(w);
                for (char& c : s)
                    c = lowerAscii(static_cast<char16_t>(c));
                storage.push_back(std::move(s));
                kinds.emplace(storage.back(), l.kind);
                // longest lets wordKind reject a longer identifier before it touches its fixed
                // 64-character buffer.
                longest = std::max(longest, w.size());
            }
    }
};

const WordTable& wordTable() {
    static const WordTable t;
    return t;
}

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c) {
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// next() treats '\0' as the line's end, so every scan stops at it just as at a break.
bool isLineEnd(char16_t c) {
    return c == u'\0' || c == u'\r' || c == u'\n';
}

} // namespace

// Identifier and Symbol share one attribute; kinds without an attribute, such as EndOfLine, give
// nullptr.
const SynAttribute* TSynLua::attributeOf(int kind) {
    switch (kind) {
    case Comment:
        return &kComments;
    case CommentMulti:
        return &kCommentsMulti;
    case FrameworkCall:
        return &kFsuipc;
    case FrameworkCall2:
        return &kFsuipc2;
    case LibraryCall:
        return &kFunctions;
    case Identifier:
    case Symbol:
        return &kIdentifier;
    case ReservedWord:
        return &kReserved;
    case DisplayFunction:
        return &kMervo;
    case Number:
        return &kNumber;
    case Operator:
        return &kOperator;
    case Space:
        return &kSpace;
    case String:
        return &kString;
    case String2:
        return &kString2;
    case Structure:
        return &kStructure;
    default:
        return nullptr;
    }
}

const SynAttribute* TSynLua::getTokenAttribute() const {
    return attributeOf(kind_);
}

const SynAttribute* TSynLua::getDefaultAttribute(SynRole role) const {
    switch (role) {
    case SynRole::Identifier:
        return &kIdentifier;
    case SynRole::Keyword:
        return &kReserved;
    case SynRole::String:
        return &kString;
    case SynRole::Space:
        return &kSpace;
    default:
        return nullptr;
    }
}

// The dot counts as part of a word, so a dotted name like "ipc.readUB" is taken whole.
bool TSynLua::isIdentChar(char16_t c) const {
    return isLetter(c) || isDigit(c) || c == u'_' || c == u'.';
}

int TSynLua::wordKind(std::u16string_view identifier) {
    const WordTable& t = wordTable();
    // A word longer than any listed one cannot match, which also keeps the 64-character buffer
    // from overflowing.
    if (identifier.size() > t.longest)
        return Identifier;
    char buffer[64];
    for (size_t i = 0; i < identifier.size(); ++i) {
        // Any character above 127 means no listed word can match. Otherwise the lower-cased copy
        // is looked up, so "IPC.ReadUB" finds "ipc.readub" as a FrameworkCall.
        if (identifier[i] > 127)
            return Identifier;
        buffer[i] = lowerAscii(identifier[i]);
    }
    auto it = t.kinds.find(std::string_view(buffer, identifier.size()));
    return it == t.kinds.end() ? Identifier : it->second;
}

std::string TSynLua::getKeyWords() const {
    std::vector<std::string_view> all;
    for (const auto& l : wordLists())
        all.insert(all.end(), l.words.begin(), l.words.end());
    // All words of every list are sorted ignoring case but kept in their own spelling, then joined
    // by commas.
    std::sort(all.begin(), all.end(), [](std::string_view a, std::string_view b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
    });
    std::string out;
    for (std::string_view w : all) {
        if (!out.empty())
            out += ',';
        out += w;
    }
    return out;
}

int TSynLua::rangeForNextLine() const {
    // Long comments, long strings and strings continued by "\" or "\z" carry over. An unfinished
    // plain string, and every other state, starts the next line as Normal.
    switch (rangeState(range_)) {
    case InCommentMulti:
    case InLongString:
    case InStringNext:
    case InString2Next:
        return range_;
    default:
        return Normal;
    }
}

// For example, "[[" gives 0, "[==[" gives 2, and "[=x" gives -1. The cap keeps level << kStateBits
// within an int.
int TSynLua::openingLevel(size_t i) const {
    if (at(i) != u'[')
        return -1;
    size_t j = i + 1;
    while (at(j) == u'=')
        ++j;
    if (at(j) != u'[')
        return -1;
    // Levels beyond what the range can hold are never written; they count as the highest.
    return static_cast<int>(std::min<size_t>(j - i - 1, INT_MAX >> kStateBits));
}

// The token runs to the closing "]", "=" times the level, "]" of the same level, and returns to
// Normal there. Without one, it runs to the line's end and range_ keeps both state and level. For
// example, "]=]" closes only level 1.
void TSynLua::longBracket(size_t from, int state, int level, int kind) {
    kind_ = kind;
    size_t end = from;
    while (!isLineEnd(at(end)))
        ++end;
    for (size_t i = from; i < end; ++i) {
        if (line_[i] != u']')
            continue;
        size_t j = i + 1;
        while (j < end && line_[j] == u'=')
            ++j;
        if (j < end && line_[j] == u']' &&
            static_cast<int>(std::min<size_t>(j - i - 1, INT_MAX >> kStateBits)) == level) {
            run_ = j + 1;
            range_ = Normal;
            return;
        }
    }
    run_ = end;
    range_ = state | (level << kStateBits);
}

// `from` is just past the opening quote, or the line's start when a string carries over. Single
// quotes give String, double quotes String2.
void TSynLua::shortString(size_t from, char16_t quote) {
    kind_ = quote == u'"' ? String2 : String;
    size_t i = from;
    while (!isLineEnd(at(i)) && at(i) != quote) {
        if (at(i) != u'\\') {
            ++i;
            continue;
        }
        ++i;
        if (isLineEnd(at(i))) {
            // "\" before the line break: the break is part of the string, which goes on.
            run_ = i;
            range_ = quote == u'"' ? InString2Next : InStringNext;
            return;
        }
        if (at(i) == u'z') {
            // "\z" skips the blanks after it, line breaks included.
            ++i;
            while (!isLineEnd(at(i)) &&
                   (at(i) == u' ' || at(i) == u'\t' || at(i) == u'\v' || at(i) == u'\f'))
                ++i;
            if (isLineEnd(at(i))) {
                run_ = i;
                range_ = quote == u'"' ? InString2Next : InStringNext;
                return;
            }
            continue;
        }
        ++i; // the escaped character, a quote or a backslash included
    }
    if (at(i) == quote) {
        run_ = i + 1;
        range_ = Normal;
    } else {
        // Unfinished: Lua reports it; the colour stops with the line.
        run_ = i;
        // These states are not carried: rangeForNextLine turns them back to Normal.
        range_ = quote == u'"' ? InString2 : InString;
    }
}

void TSynLua::next() {
    // Line breaks are handled before any carried range, so they stay Space tokens even inside a
    // long comment.
    tokenPos_ = run_;
    const char16_t c = at(run_);
    if (c == u'\0') {
        eol_ = true;
        kind_ = EndOfLine;
        return;
    }
    if (c == u'\r') {
        // CR LF forms one token.
        run_ += at(run_ + 1) == u'\n' ? 2 : 1;
        kind_ = Space;
        return;
    }
    if (c == u'\n') {
        ++run_;
        kind_ = Space;
        return;
    }
    switch (rangeState(range_)) {
    case InCommentMulti:
        // A carried range resumes at the line's start, before any ordinary token rules apply.
        longBracket(run_, InCommentMulti, rangeLevel(range_), CommentMulti);
        return;
    case InLongString:
        longBracket(run_, InLongString, rangeLevel(range_), String);
        return;
    case InStringNext:
        shortString(run_, u'\'');
        return;
    case InString2Next:
        shortString(run_, u'"');
        return;
    default:
        break;
    }
    // Every control character up to the space is a blank, but the run stops before NUL and line
    // breaks.
    if (c <= 32) {
        do
            ++run_;
        while (at(run_) != u'\0' && at(run_) <= 32 && !isLineEnd(at(run_)));
        kind_ = Space;
        return;
    }
    switch (c) {
    case u'\'':
    case u'"':
        shortString(run_ + 1, c);
        return;
    case u'[':
        if (const int level = openingLevel(run_); level >= 0) {
            // The body starts after "[", the level's "=" signs and "["; for "[==[" that is 4
            // characters on.
            longBracket(run_ + 2 + static_cast<size_t>(level), InLongString, level, String);
            return;
        }
        break;
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'/':
    case u'<':
    case u'=':
    case u'>':
    // Characters not listed, such as "%", "{" or "]", end up as Symbol below.
    case u'~':
        ++run_;
        kind_ = Operator;
        return;
    case u'-':
        if (at(run_ + 1) != u'-') {
            ++run_;
            kind_ = Operator;
            return;
        }
        // "--[[" or "--[=[" opens a long comment whose body starts 4 + level characters on; "--[x"
        // is a line comment.
        if (const int level = openingLevel(run_ + 2); level >= 0) {
            longBracket(run_ + 4 + static_cast<size_t>(level), InCommentMulti, level, CommentMulti);
            return;
        }
        while (!isLineEnd(at(run_)))
            ++run_;
        // A line comment ends the line's token stream in the Normal state.
        range_ = Normal;
        kind_ = Comment;
        return;
    default:
        break;
    }
    if (isDigit(c) || (c == u'.' && isDigit(at(run_ + 1)))) {
        // Lua's numeral: hex digits and dots, an exponent mark with its sign ("e", or "p"
        // after "0x"), and a letter touching the end (which makes it malformed, but one token).
        const bool hex = c == u'0' && (at(run_ + 1) == u'x' || at(run_ + 1) == u'X');
        if (hex)
            run_ += 2;
        else
            ++run_;
        const char16_t e1 = hex ? u'p' : u'e';
        const char16_t e2 = hex ? u'P' : u'E';
        for (;;) {
            const char16_t d = at(run_);
            if (d == e1 || d == e2) {
                ++run_;
                if (at(run_) == u'+' || at(run_) == u'-')
                    ++run_;
            } else if (isHexDigit(d) || d == u'.') {
                ++run_;
            } else {
                break;
            }
        }
        if (isLetter(at(run_)) || at(run_) == u'_')
            ++run_;
        kind_ = Number;
        return;
    }
    if (isLetter(c) || c == u'_') {
        // A dotted name ("ipc.readUB") is one word for the word lists; ".." is no part of one.
        for (++run_;; ++run_) {
            const char16_t d = at(run_);
            if (isLetter(d) || isDigit(d) || d == u'_')
                continue;
            // A dot joins the name only before a letter or "_", so "a..b" gives "a" and "a.1" ends
            // at "a".
            if (d == u'.' && (isLetter(at(run_ + 1)) || at(run_ + 1) == u'_'))
                continue;
            break;
        }
        kind_ = wordKind(getToken());
        return;
    }
    // Any other character becomes a one-character Symbol, including every non-ASCII one.
    ++run_;
    kind_ = Symbol;
}

} // namespace mervo
