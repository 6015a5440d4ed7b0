// Colours a Qt text document with one of our line tokenizers.
#pragma once

#include "console/syn_highlighter.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <memory>
#include <vector>

namespace mervo {

class SynQtHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SynQtHighlighter(std::unique_ptr<SynHighlighter> tokenizer, QTextDocument* document);
    SynHighlighter& tokenizer() { return *tokenizer_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    const QTextCharFormat* formatFor(const SynAttribute* attribute);

    std::unique_ptr<SynHighlighter> tokenizer_;
    std::vector<std::pair<const SynAttribute*, QTextCharFormat>> formats_;
};

} // namespace mervo
