/*
 * Styles Lua text in a QScintilla editor line by line with a TSynLua tokenizer. Each style number
 * is a tokenizer kind, and its colour and italic come from that kind's attribute, over a shared
 * dark background and monospace font. styleText starts each line from the range state the line
 * above stored as its Scintilla line state. It saves the line's outgoing state back the same way,
 * so later calls can resume mid-file.
 */
#include "editor/ui/lua_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QString>

namespace mervo {

LuaLexer::LuaLexer(QObject* parent) : QsciLexerCustom(parent) {
    // Every tokenizer kind 0..kKindCount-1 gets its colour, paper and font up front, so no style
    // is left at QScintilla's defaults.
    for (int s = 0; s < TSynLua::kKindCount; ++s) {
        setColor(defaultColor(s), s);
        setPaper(defaultPaper(s), s);
        setFont(defaultFont(s), s);
    }
    setDefaultColor(foreground());
    setDefaultPaper(background());
    setDefaultFont(editorFont());
}

QFont LuaLexer::editorFont() {
    QFont f(QStringLiteral("Consolas"), 11);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

QString LuaLexer::description(int style) const {
    // These two kinds are named here and are not looked up through attributeOf.
    if (style == TSynLua::EndOfLine)
        return QStringLiteral("EndOfLine");
    if (style == TSynLua::Symbol)
        return QStringLiteral("Symbol");
    const SynAttribute* a = TSynLua::attributeOf(style);
    // A style with no attribute gets an empty description.
    return a ? QString::fromLatin1(a->name.data(), static_cast<int>(a->name.size())) : QString();
}

QColor LuaLexer::defaultColor(int style) const {
    const SynAttribute* a = TSynLua::attributeOf(style);
    // Styles without an attribute, or whose attribute carries no colour, fall back to the shared
    // foreground.
    if (!a || !a->hasColour)
        return foreground();
    return QColor(a->colour.r, a->colour.g, a->colour.b);
}

QColor LuaLexer::defaultPaper(int) const {
    return background();
}

QFont LuaLexer::defaultFont(int style) const {
    QFont f = editorFont();
    const SynAttribute* a = TSynLua::attributeOf(style);
    // Only italic varies per style; family and size always come from editorFont.
    f.setItalic(a && a->italic);
    return f;
}

void LuaLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    const long length = ed->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    const long lines = ed->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    // Styling always begins at the start of the line holding `start`, because the tokenizer needs
    // whole lines.
    long line = ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<long>(start));
    const long lastLine =
        ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<long>(end));
    int state = line > 0 ? static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE,
                                                              static_cast<unsigned long>(line - 1)))
                         : 0;
    QByteArray bytes;
    for (; line < lines; ++line) {
        const long from = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                            static_cast<unsigned long>(line));
        // The last line runs to the document end; every other line ends where the next begins, so
        // the range includes its line ending.
        const long to = line + 1 < lines ? ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                                             static_cast<unsigned long>(line + 1))
                                         : length;
        bytes.resize(to - from);
        if (to > from)
            ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, bytes.data());
        const QString text = QString::fromUtf8(bytes);
        // Scintilla styles bytes while the tokenizer counts UTF-16 units. Equal sizes mean every
        // character took one byte, so token lengths can be used as they are.
        const bool ascii = text.size() == bytes.size();

        // Each line restarts styling at its own first byte, so tokens always land inside the line.
        startStyling(from);
        tokenizer_.setRange(state);
        tokenizer_.setLine(
            std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), text.size()),
            static_cast<int>(line));
        for (; !tokenizer_.getEol(); tokenizer_.next()) {
            int n = static_cast<int>(tokenizer_.getTokenLength());
            // With multibyte text each token's slice is re-encoded to count its bytes. For
            // example, a one-unit token "é" has length 1 but styles 2 bytes.
            if (!ascii)
                n = static_cast<int>(
                    text.mid(static_cast<qsizetype>(tokenizer_.getTokenPos()), n).toUtf8().size());
            setStyling(n, tokenizer_.getTokenKind());
        }
        const int next = tokenizer_.rangeForNextLine();
        // The previous state of this line is read before it is overwritten, so the stop test below
        // can see whether the stored state changed.
        const int old = static_cast<int>(
            ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(line)));
        ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                          static_cast<long>(next));
        state = next;
        // Past the asked range, go on only while a changed comment state moves down the text.
        if (line >= lastLine && old == next)
            break;
    }
}

} // namespace mervo
