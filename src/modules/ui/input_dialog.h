// The input dialog: a text prompt, or the key recorder of the action menu.
#pragma once

#include "modules/key_positions.h"

#include <QDialog>
#include <QKeyCombination>
#include <QLineEdit>
#include <optional>
#include <string>

class QKeyEvent;
class QLabel;
class QStackedWidget;

namespace mervo {

// The key text of a key combination: "Shift+", "Ctrl+", "Alt+" and the key's name
// ("A", "Num5", "F10", "BkSp", "PgUp", ...).
std::string keyTextOf(QKeyCombination key);

// The key text of a key press, naming the key itself: digit-row and symbol keys by their
// position (Shift+1 is "Shift+1", not the "!" the layout types), letters as the layout labels
// them. The scan codes are read as the given system delivers them.
std::string keyTextOf(const QKeyEvent& e, ScanCodeSet set);
// The scan codes of the system this program runs on.
ScanCodeSet nativeScanCodeSet();

// A field that records one key combination, modifiers included.
class HotKeyField : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyField(QWidget* parent = nullptr);
    QKeyCombination key() const { return key_; }
    void setKey(QKeyCombination key);
    std::string keyText() const { return text_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    QKeyCombination key_;
    std::string text_;
};

// Asks for a text or records a key press ("Input").
class InputDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputDialog(QWidget* parent = nullptr);

    // The key page: "Keypress recorder". Returns the key text on "Ok".
    std::optional<std::string> recordKey();
    // Prepares the key page without running it (for tests and the pickers).
    void showKeyPage();
    HotKeyField* hotKeyField() const { return hotKey_; }

    // The text page.
    std::optional<std::string> askText(const QString& prompt, const QString& initial);
    QLineEdit* textField() const { return text_; }

private:
    QStackedWidget* pages_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLineEdit* text_ = nullptr;
    HotKeyField* hotKey_ = nullptr;
};

} // namespace mervo
