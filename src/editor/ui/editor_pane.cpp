/*
 * Builds one editor pane: a Scintilla text control coloured by LuaLexer over a read-only output
 * box in a vertical splitter, with a search and replace footer below. load raises loading_ around
 * setText so the textChanged handler does not flag the file as modified. showOutcome rewrites the
 * output box, stores errorLine (1-based, 0 for none) and calls markErrorLine to paint that line.
 * eventFilter is installed on the text control, both search fields and the output viewport: it
 * routes Ctrl+F, F3 and F4 to the search methods, lights the fields on focus and jumps to the
 * error line on a click in the output.
 */
#include "editor/ui/editor_pane.h"

#include "editor/ui/lua_lexer.h"
#include "util/text.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace mervo {
namespace {

// Background of the kErrorMarker line that markErrorLine adds.
const QColor kErrorBackground(128, 0, 0);
// The error line's text: every token colour (the red of numbers first) is hard to read on the
// error background; white reads well on it.
const QColor kErrorText(255, 255, 255);
// Text colour of every failed outcome in the output box; kLightGreen below is used only for a
// passed check.
const QColor kRed(250, 69, 69);
const QColor kLightGreen(144, 238, 144);

// Line-number margin font; the Monospace style hint lets Qt pick another fixed-width face when
// Consolas is absent.
QFont gutterFont() {
    QFont f(QStringLiteral("Consolas"), 9);
    f.setStyleHint(QFont::Monospace);
    return f;
}

// The search fields: light while focused, back to rest on leaving when empty.
void setFieldLit(QLineEdit* field, bool lit) {
    // An empty style sheet drops the highlight and returns the field to its inherited look.
    field->setStyleSheet(lit ? QStringLiteral("QLineEdit { background: #fffbe0; }") : QString());
}

} // namespace

LuaTextEdit::LuaTextEdit(QWidget* parent) : QsciScintilla(parent) {}

void LuaTextEdit::contextMenuEvent(QContextMenuEvent* e) {
    // Collapse the selection, then take the word under the mouse.
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    setSelection(line, index, line, index);
    // Surrounding whitespace is trimmed, so a click on blank space gives an empty word and emits
    // nothing; the base handler is never called, so no context menu appears.
    const QString word = wordAtPoint(e->pos()).trimmed();
    if (!word.isEmpty())
        emit executeRequested(word);
    e->accept();
}

EditorPane::EditorPane(std::filesystem::path file, QWidget* parent)
    : QWidget(parent), file_(std::move(file)) {
    // UTF-8 and Windows line ends here match load, which converts every loaded line end to CRLF,
    // and textSnapshot, which reads the raw UTF-8 bytes.
    text_ = new LuaTextEdit(this);
    text_->setObjectName(QStringLiteral("edtLua"));
    text_->setUtf8(true);
    text_->setEolMode(QsciScintilla::EolWindows);
    lexer_ = new LuaLexer(text_);
    text_->setLexer(lexer_);
    text_->setFont(LuaLexer::editorFont());
    text_->setMarginsFont(gutterFont());
    text_->setMarginType(0, QsciScintilla::NumberMargin);
    text_->setMarginLineNumbers(0, true);
    // Margin 0 is sized to the width of six digits; margin 1 is hidden further down by a width of
    // 0.
    text_->setMarginWidth(0, QStringLiteral("000000"));
    text_->setMarginsBackgroundColor(QColor(45, 45, 52));
    text_->setMarginsForegroundColor(QColor(150, 150, 160));
    text_->setMarginWidth(1, 0);
    text_->setTabWidth(4);
    text_->setIndentationsUseTabs(false);
    text_->setAutoIndent(true);
    text_->setEdgeMode(QsciScintilla::EdgeLine);
    text_->setEdgeColumn(99);
    text_->setEdgeColor(QColor(80, 80, 90));
    text_->setCaretForegroundColor(Qt::white);
    text_->setCaretLineVisible(false);
    text_->setSelectionBackgroundColor(QColor(70, 90, 140));
    text_->setMatchedBraceBackgroundColor(QColor(60, 60, 70));
    // A background marker colours the whole error line and a text-colour indicator recolours its
    // characters; markErrorLine sets and clears both together.
    text_->markerDefine(QsciScintilla::Background, kErrorMarker);
    text_->setMarkerBackgroundColor(kErrorBackground, kErrorMarker);
    text_->indicatorDefine(QsciScintilla::TextColorIndicator, kErrorTextIndicator);
    text_->setIndicatorForegroundColor(kErrorText, kErrorTextIndicator);
    // Lets eventFilter take Ctrl+F, F3 and F4 before the control handles them.
    text_->installEventFilter(this);

    output_ = new QTextEdit(this);
    output_->setObjectName(QStringLiteral("edtOutput"));
    output_->setReadOnly(true);
    output_->setStyleSheet(QStringLiteral("QTextEdit { background: #1e1e24; }"));
    // Mouse events reach the viewport, not the QTextEdit itself, so the filter sits there.
    output_->viewport()->installEventFilter(this);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edtSearch"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    replace_ = new QLineEdit(this);
    replace_->setObjectName(QStringLiteral("edtReplace"));
    replace_->setPlaceholderText(QStringLiteral("Replace"));
    replaceAll_ = new QCheckBox(QStringLiteral("Replace all"), this);
    replaceAll_->setObjectName(QStringLiteral("cbReplaceAll"));
    auto* f3 = new QLabel(QStringLiteral("<a href=\"f3\">F3</a>"), this);
    f3->setObjectName(QStringLiteral("lbF3"));
    f3->setToolTip(QStringLiteral("Find next"));
    auto* f4 = new QLabel(QStringLiteral("<a href=\"f4\">F4</a>"), this);
    f4->setObjectName(QStringLiteral("lbF4"));
    f4->setToolTip(QStringLiteral("Replace next"));
    notFound_ = new QLabel(QStringLiteral("Not found"), this);
    notFound_->setObjectName(QStringLiteral("lbNotFound"));
    notFound_->setStyleSheet(QStringLiteral("QLabel { color: white; background: #c00000; "
                                            "padding: 1px 6px; }"));
    notFound_->hide();
    // Any typing in either field hides a stale "Not found" label.
    for (QLineEdit* field : {search_, replace_}) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this] { showNotFound(false); });
    }
    connect(search_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(replace_, &QLineEdit::returnPressed, this, [this] { replaceNext(); });
    connect(f3, &QLabel::linkActivated, this, [this] { keyF3(); });
    connect(f4, &QLabel::linkActivated, this, [this] { keyF4(); });

    checker_ = new SyntaxChecker(this);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 2, 4, 2);
    footer->addWidget(search_, 2);
    footer->addWidget(f3);
    footer->addWidget(replace_, 2);
    footer->addWidget(f4);
    footer->addWidget(replaceAll_);
    footer->addWidget(notFound_);
    footer->addStretch(1);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(text_);
    split->addWidget(output_);
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 1);
    split->setSizes({480, 90});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(split, 1);
    v->addLayout(footer);

    // modified tracks unsaved edits and changed tracks edits since the last check; both are
    // skipped while load fills the control.
    connect(text_, &QsciScintilla::textChanged, this, [this] {
        if (loading_)
            return;
        modified = true;
        changed = true;
        emit edited();
    });
}

std::string EditorPane::caption() const {
    return editorTabCaption(file_);
}

bool EditorPane::isModuleActions() const {
    return isModuleActionsFile(file_);
}

bool EditorPane::load(std::string* error) {
    // On a read failure this returns before touching the control, so its text and format_ stay as
    // they were.
    auto bytes = text::readFileBytes(file_);
    if (!bytes) {
        if (error)
            *error = "cannot read " + text::pathToUtf8(file_);
        return false;
    }
    EditorFileText read = readEditorFile(*bytes);
    format_ = read.format;
    loading_ = true;
    text_->setText(QString::fromStdString(read.text));
    // convertEols also fires textChanged, which is why loading_ is cleared only after it;
    // setModified(false) then resets the control's own flag.
    text_->convertEols(QsciScintilla::EolWindows);
    loading_ = false;
    text_->setModified(false);
    return true;
}

std::shared_ptr<const std::string> EditorPane::textSnapshot() const {
    // The control's own bytes (UTF-8, gap closed): one copy, no decoding.
    const auto length = static_cast<size_t>(text_->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    // The character pointer is the control's buffer after the gap is closed; a null pointer yields
    // an empty string rather than a crash.
    const auto* bytes = static_cast<const char*>(
        text_->SendScintillaPtrResult(QsciScintilla::SCI_GETCHARACTERPOINTER));
    return std::make_shared<const std::string>(bytes ? std::string(bytes, length) : std::string());
}

void EditorPane::clearModified() {
    modified = false;
    changed = false;
    text_->setModified(false);
}

void EditorPane::outputLines(const std::vector<std::string>& lines, const QColor& colour) {
    // Plain text: the interpreter's words may hold "<" and ">".
    QTextCursor c(output_->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(colour);
    for (const std::string& l : lines) {
        // A new block is opened before every line except the first since the last clearOutput, so
        // no empty paragraph is left at either end. For {"", "OK"} the empty line fills the
        // document's initial block and "OK" goes into a second one, leaving one blank line above
        // it.
        if (outputStarted_)
            c.insertBlock();
        outputStarted_ = true;
        c.insertText(QString::fromStdString(l), f);
    }
}

void EditorPane::clearOutput() {
    output_->clear();
    outputStarted_ = false;
}

void EditorPane::showOutcome(const SyntaxCheckOutcome& outcome) {
    // Each outcome replaces the whole output; outcomes without a report set errorLine to 0, so the
    // old mark is removed by markErrorLine.
    clearOutput();
    using Kind = SyntaxCheckOutcome::Kind;
    switch (outcome.kind) {
    case Kind::MissingInterpreter:
        errorLine = 0;
        outputLines({"", std::string(kInterpreterMissing), "", outcome.detail}, kRed);
        break;
    case Kind::TimedOut:
        errorLine = 0;
        outputLines({"", std::string(kSyntaxError), std::string(kCheckTimedOut)}, kRed);
        break;
    case Kind::Failed:
        errorLine = 0;
        outputLines({"", outcome.detail}, kRed);
        break;
    case Kind::Checked:
        errorLine = outcome.report.errorLine;
        if (outcome.report.ok) {
            outputLines({"", std::string(kSyntaxOk)}, kLightGreen);
        } else {
            outputLines({"", std::string(kSyntaxError)}, kRed);
            outputLines(outcome.report.lines, kRed);
        }
        break;
    }
    markErrorLine();
}

void EditorPane::showFailure(const std::string& text) {
    // Appends to the current output without clearing it.
    outputLines({"", text}, kRed);
}

void EditorPane::markErrorLine() {
    // All marks and the indicator over the whole text go first, so only one line is ever marked.
    // Then errorLine is converted to 0-based and marked only if it exists: errorLine 12 on a
    // 10-line text gives 11 > 9, so nothing is marked.
    text_->markerDeleteAll(kErrorMarker);
    const int last = text_->lines() - 1;
    text_->clearIndicatorRange(0, 0, last, text_->lineLength(last), kErrorTextIndicator);
    if (errorLine > 0 && errorLine - 1 <= last) {
        text_->markerAdd(errorLine - 1, kErrorMarker);
        text_->fillIndicatorRange(errorLine - 1, 0, errorLine - 1, text_->lineLength(errorLine - 1),
                                  kErrorTextIndicator);
    }
}

void EditorPane::clearErrorLine() {
    errorLine = 0;
    markErrorLine();
}

void EditorPane::goToErrorLine() {
    if (errorLine <= 0)
        return;
    const int line = errorLine - 1;
    text_->setCursorPosition(line, 0);
    const long onScreen = text_->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    text_->setFirstVisibleLine(std::max<int>(0, line - static_cast<int>(onScreen / 2)));
    text_->setFocus();
}

void EditorPane::showLineAtTop(int line) {
    if (line <= 0)
        return;
    // Converts the 1-based line to the control's 0-based lines; 0 or negative is ignored.
    text_->setFirstVisibleLine(line - 1);
    text_->setCursorPosition(line - 1, 0);
}

int EditorPane::topLine() const {
    return text_->firstVisibleLine() + 1;
}

void EditorPane::showNotFound(bool on) {
    notFound_->setVisible(on);
}

// The search is plain text, case-insensitive, not whole-word and without wrap. Line and index 0, 0
// start at the top of the text; -1, -1 start at the current position, and callers supply the wrap
// themselves.
bool EditorPane::find(const QString& what, bool fromStart) {
    if (what.isEmpty())
        return false;
    if (fromStart)
        return text_->findFirst(what, false, false, false, false, true, 0, 0, true);
    return text_->findFirst(what, false, false, false, false, true, -1, -1, true);
}

bool EditorPane::findFromStart(const QString& what) {
    return find(what, true);
}

bool EditorPane::findNext() {
    const QString what = search_->text();
    // Search from the caret first, then from the start, which works as a wrap-around.
    const bool hit = find(what, false) || find(what, true);
    showNotFound(!hit);
    return hit;
}

bool EditorPane::replaceNext() {
    const QString what = search_->text();
    const QString with = replace_->text();
    if (what.isEmpty())
        return false;
    // From one line up, so that a hit on the caret's own line is not passed over.
    text_->SendScintilla(QsciScintilla::SCI_LINEUP);
    bool hit = find(what, false) || find(what, true);
    if (hit) {
        // One undo action, so a whole replace-all is undone in a single step. findNext repeats the
        // findFirst search without wrap, so replace-all covers the hits from the first one to the
        // end of the text.
        text_->beginUndoAction();
        text_->replace(with);
        if (replaceAll_->isChecked())
            while (text_->findNext())
                text_->replace(with);
        text_->endUndoAction();
    }
    showNotFound(!hit);
    return hit;
}

// With a search text already present Ctrl+F works as find next; otherwise it seeds the field with
// the selection and focuses it.
void EditorPane::keyCtrlF() {
    if (!search_->text().isEmpty()) {
        findNext();
        return;
    }
    search_->setText(text_->selectedText());
    search_->setFocus();
}

void EditorPane::keyF3() {
    if (search_->text().isEmpty())
        search_->setFocus();
    else
        findNext();
}

// Focuses whichever field is still empty, search first, and replaces only when both are filled.
void EditorPane::keyF4() {
    if (search_->text().isEmpty())
        search_->setFocus();
    else if (replace_->text().isEmpty())
        replace_->setFocus();
    else
        replaceNext();
}

bool EditorPane::eventFilter(QObject* o, QEvent* e) {
    // Returning false lets the click still place the cursor or select text in the output box.
    if (o == output_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        goToErrorLine();
        return false;
    }
    auto* field = qobject_cast<QLineEdit*>(o);
    if (field && (field == search_ || field == replace_)) {
        if (e->type() == QEvent::FocusIn)
            setFieldLit(field, true);
        else if (e->type() == QEvent::FocusOut && field->text().isEmpty())
            setFieldLit(field, false);
    }
    // Only key presses go on from here; focus and other events pass to the base filter.
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrlF = k->key() == Qt::Key_F && k->modifiers() == Qt::ControlModifier;
    // In the text control only the three search keys are consumed; every other key returns false
    // and reaches the editor.
    if (o == text_) {
        if (ctrlF)
            keyCtrlF();
        else if (k->key() == Qt::Key_F3 && k->modifiers() == Qt::NoModifier)
            keyF3();
        else if (k->key() == Qt::Key_F4 && k->modifiers() == Qt::NoModifier)
            keyF4();
        else
            return false;
        return true;
    }
    if (o == search_ || o == replace_) {
        switch (k->key()) {
        case Qt::Key_F3:
            // In the search field F3 searches at once; from the replace field it goes through
            // keyF3, which focuses an empty search field. F4 is handled the same way around.
            o == search_ ? (void)findNext() : keyF3();
            return true;
        case Qt::Key_F4:
            o == replace_ ? (void)replaceNext() : keyF4();
            return true;
        case Qt::Key_Escape:
            text_->setFocus();
            return true;
        default:
            if (ctrlF) {
                keyCtrlF();
                return true;
            }
            return false;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace mervo
