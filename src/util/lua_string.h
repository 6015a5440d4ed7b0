// Lua string literals: how every value enters a file the framework executes, and how the
// tolerant readers take it back. Writers use `quote` for every value and `commentText` for
// every comment, so no name, serial or action can end a string or a comment early.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mervo::lua {

// A double-quoted literal: 7-bit ASCII (every other character becomes "?"); "\"", "\\", CR,
// LF and TAB escaped by letter, every other control character as a three-digit "\ddd".
std::string quote(std::string_view utf8);

// The same for a text that is a key (a device ID), where two different texts must not be
// written alike: every character is kept, those Windows-1252 holds as "\ddd" of their byte (the
// byte a Windows program has), any other as "\u{...}"; `readString` takes both back as the same
// character, and the file stays 7-bit ASCII.
std::string quoteKey(std::string_view utf8);

// Text for a "--" comment: 7-bit ASCII, control characters (line breaks among them) become "?".
std::string commentText(std::string_view utf8);

// The literal (double or single quotes) starting at s[pos], with every Lua escape read; `end`
// receives the position after the closing quote. Nothing when no complete literal starts
// there. Escaped bytes above 127 are taken as Windows-1252 characters, as the file readers
// take raw bytes.
std::optional<std::string> readString(std::string_view s, size_t pos = 0, size_t* end = nullptr);

// The right-hand side of an assignment as the tolerant readers take it: a complete literal
// (followed by nothing but blanks, a ";" or a comment) gives its text; anything else - a
// number, nil, a damaged literal of an older file - the text with every double quote removed.
std::string valueText(std::string_view rhs);

// A line of the shape  Name[key][key] = value : a name, up to three keys that are numbers or
// string literals (blanks allowed between the parts), then "=". The value is kept raw.
struct Assignment {
    static constexpr size_t kMaxKeys = 3;
    std::string name;
    std::array<std::string, kMaxKeys> keys; // literals read, numbers as written
    std::array<bool, kMaxKeys> keyQuoted{}; // whether each key was a string literal
    size_t keyCount = 0;
    std::string_view rhs; // trimmed, a view into the line
};
std::optional<Assignment> parseAssignment(std::string_view line);

} // namespace mervo::lua
