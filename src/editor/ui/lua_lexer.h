// Plugs TSynLua into the editing control: QScintilla asks for a range of lines to be styled;
// each line is tokenized with the range state the previous line left, kept as the line state.
#pragma once

#include "editor/syn_lua.h"

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>

namespace mervo {

class LuaLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit LuaLexer(QObject* parent = nullptr);

    const char* language() const override { return "Lua"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    static QColor background() { return QColor(30, 30, 36); }
    static QColor foreground() { return QColor(220, 220, 220); }
    static QFont editorFont();

private:
    TSynLua tokenizer_;
};

} // namespace mervo
