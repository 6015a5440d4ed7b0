// Colours the lines of a Qt text document with one of our line tokenizers as they are added.
#pragma once

#include "console/syn_highlighter.h"

#include <QTextBlock>
#include <QTextCharFormat>

#include <memory>
#include <utility>
#include <vector>

namespace mervo {

// The formats go onto each new block's layout inside the edit that adds the lines: a burst of
// lines then costs one pass of the document's layout. A QSyntaxHighlighter marks every block it
// colours as changed again, which lays each new line out on its own. The layouts keep their
// glyphs, so that a repaint of lines already shown does not shape them again.
class SynQtColourer {
public:
    explicit SynQtColourer(std::unique_ptr<SynHighlighter> tokenizer);
    SynHighlighter& tokenizer() { return *tokenizer_; }

    // Inside an edit of the document: colours `block` and every block after it.
    void colourFrom(QTextBlock block);
    // The document was emptied: the next line starts in the tokenizer's first state.
    void reset() { range_ = 0; }

private:
    const QTextCharFormat* formatFor(const SynAttribute* attribute);

    std::unique_ptr<SynHighlighter> tokenizer_;
    std::vector<std::pair<const SynAttribute*, QTextCharFormat>> formats_;
    int range_ = 0;
};

} // namespace mervo
