/*
 * Turns the tokens of a line tokenizer into Qt character formats and places them directly on each
 * block's layout, from a given block to the end of the document. The tokenizer's range state
 * carries from one line into the next through range_, so a construct that spans lines keeps its
 * colour. One QTextCharFormat per attribute is built on first use and kept in formats_, so later
 * lines reuse it.
 */
#include "console/ui/syn_qt_highlighter.h"

#include <QColor>
#include <QTextLayout>

namespace mervo {

SynQtColourer::SynQtColourer(std::unique_ptr<SynHighlighter> tokenizer)
    : tokenizer_(std::move(tokenizer)) {}

const QTextCharFormat* SynQtColourer::formatFor(const SynAttribute* a) {
    // Tokens whose attribute has neither a colour nor italic get no format, so they add no range
    // and keep the document's default look.
    if (!a || (!a->hasColour && !a->italic))
        return nullptr;
    // The cache is keyed by the attribute's address, so two attributes with equal settings still
    // get separate entries.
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

void SynQtColourer::colourFrom(QTextBlock block) {
    SynHighlighter& t = *tokenizer_;
    QList<QTextLayout::FormatRange> ranges;
    for (; block.isValid(); block = block.next()) {
        const QString text = block.text();
        t.setRange(range_);
        std::u16string_view line(reinterpret_cast<const char16_t*>(text.utf16()),
                                 static_cast<size_t>(text.size()));
        ranges.clear();
        for (t.setLine(line, block.blockNumber()); !t.getEol(); t.next())
            if (const QTextCharFormat* fmt = formatFor(t.getTokenAttribute()))
                ranges.append({static_cast<int>(t.getTokenPos()),
                               static_cast<int>(t.getTokenLength()), *fmt});
        // The state the tokenizer ends this line in becomes the start state of the next block,
        // which setRange hands back at the top of the loop.
        range_ = t.rangeForNextLine();
        QTextLayout* layout = block.layout();
        layout->setCacheEnabled(true);
        if (!ranges.isEmpty())
            layout->setFormats(ranges);
    }
}

} // namespace mervo
