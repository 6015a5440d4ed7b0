#include "console/ui/syn_qt_highlighter.h"

#include <QColor>

namespace mervo {

SynQtHighlighter::SynQtHighlighter(std::unique_ptr<SynHighlighter> tokenizer,
                                   QTextDocument* document)
    : QSyntaxHighlighter(document), tokenizer_(std::move(tokenizer)) {}

const QTextCharFormat* SynQtHighlighter::formatFor(const SynAttribute* a) {
    if (!a || (!a->hasColour && !a->italic))
        return nullptr;
    for (auto& [attr, fmt] : formats_)
        if (attr == a)
            return &fmt;
    QTextCharFormat fmt;
    if (a->hasColour)
        fmt.setForeground(QColor(a->colour.r, a->colour.g, a->colour.b));
    if (a->italic)
        fmt.setFontItalic(true);
    formats_.emplace_back(a, fmt);
    return &formats_.back().second;
}

void SynQtHighlighter::highlightBlock(const QString& text) {
    SynHighlighter& t = *tokenizer_;
    int previous = previousBlockState();
    t.setRange(previous < 0 ? 0 : previous);
    std::u16string_view line(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<size_t>(text.size()));
    for (t.setLine(line, currentBlock().blockNumber()); !t.getEol(); t.next())
        if (const QTextCharFormat* fmt = formatFor(t.getTokenAttribute()))
            setFormat(static_cast<int>(t.getTokenPos()), static_cast<int>(t.getTokenLength()),
                      *fmt);
    setCurrentBlockState(t.rangeForNextLine());
}

} // namespace mervo
