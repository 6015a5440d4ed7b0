/*
 * Starts a new line at position 0, keeping range_, and reads its first token.
 */
#include "console/syn_highlighter.h"

namespace mervo {

void SynHighlighter::setLine(std::u16string_view line, int lineNumber) {
    line_ = line;
    lineNumber_ = lineNumber;
    run_ = 0;
    tokenPos_ = 0;
    eol_ = false;
    next();
}

} // namespace mervo
