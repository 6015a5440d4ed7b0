// One open file of the editor: the text control, its output box and its search footer, with
// the file's state (modified, changed since the last check, error line).
#pragma once

#include "editor/editor_rules.h"
#include "editor/ui/syntax_checker.h"

#include <Qsci/qsciscintilla.h>

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace mervo {

class LuaLexer;

// The text control: a right click runs the function under the mouse.
class LuaTextEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit LuaTextEdit(QWidget* parent = nullptr);

signals:
    void executeRequested(const QString& word);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

class EditorPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kErrorMarker = 1;
    // Draws the error line's text in a colour that reads on its background.
    static constexpr int kErrorTextIndicator = 9;

    EditorPane(std::filesystem::path file, QWidget* parent = nullptr);

    const std::filesystem::path& file() const { return file_; }
    // The file moved (its module was renamed); the text and its edits stay.
    void setFile(std::filesystem::path file) { file_ = std::move(file); }
    // The encoding the file came in, kept for its saves.
    const EditorFileFormat& format() const { return format_; }
    std::string caption() const;
    bool isModuleActions() const;

    // Reads the file into the control in its encoding; on failure the control keeps its text.
    bool load(std::string* error);
    // The whole text (UTF-8) as one copy, cheap to take on every check of a large file and
    // to hand to a worker thread.
    std::shared_ptr<const std::string> textSnapshot() const;

    LuaTextEdit* editor() const { return text_; }
    QTextEdit* output() const { return output_; }
    QLineEdit* searchField() const { return search_; }
    QLineEdit* replaceField() const { return replace_; }
    QCheckBox* replaceAllBox() const { return replaceAll_; }
    QLabel* notFoundMarker() const { return notFound_; }
    SyntaxChecker* checker() const { return checker_; }

    // File state.
    bool modified = false;
    bool changed = false;
    uint32_t changeTime = 0;
    int errorLine = 0;
    void clearModified();

    // The check's answer in the output box, and the error line marked.
    void showOutcome(const SyntaxCheckOutcome& outcome);
    void showFailure(const std::string& text);
    void clearOutput();
    void goToErrorLine();
    // No error line any more (after a save): the mark and its text colour go.
    void clearErrorLine();
    // Puts `line` (1-based) at the top and the caret on it.
    void showLineAtTop(int line);
    int topLine() const;

    // Search footer.
    bool findNext();
    bool replaceNext();
    // Finds `text` anywhere, from the start; selects the first hit.
    bool findFromStart(const QString& text);
    void keyCtrlF();
    void keyF3();
    void keyF4();

signals:
    void edited();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void outputLines(const std::vector<std::string>& lines, const QColor& colour);
    void markErrorLine();
    bool find(const QString& text, bool fromStart);
    void showNotFound(bool on);

    std::filesystem::path file_;
    EditorFileFormat format_;
    LuaTextEdit* text_ = nullptr;
    LuaLexer* lexer_ = nullptr;
    QTextEdit* output_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* replace_ = nullptr;
    QCheckBox* replaceAll_ = nullptr;
    QLabel* notFound_ = nullptr;
    SyntaxChecker* checker_ = nullptr;
    bool loading_ = false;
    bool outputStarted_ = false;
};

} // namespace mervo
