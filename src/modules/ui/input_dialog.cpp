/*
 * Turns key presses into the key text that actions store, and offers a dialog with a text page and
 * a key-recording page. For a recorded event keyTextOf takes the key name first from
 * recordedKeyName for the platform's scan codes, then from keyName's table, then from the system.
 * HotKeyField takes every press, Tab and shortcuts included, and keeps the last combination and
 * its text. InputDialog switches page, runs modally and gives the entry or nullopt on cancel.
 */
#include "modules/ui/input_dialog.h"

#include "modules/action_storage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mervo {
namespace {

// The offsets work because Qt numbers A to Z, 0 to 9 and F1 to F24 in unbroken runs: Key_F5 gives
// "F5", and keypad 7 gives "Num7".
std::string keyName(Qt::Key k, bool keypad) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return std::string(1, static_cast<char>('A' + (k - Qt::Key_A)));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        const std::string digit(1, static_cast<char>('0' + (k - Qt::Key_0)));
        return keypad ? "Num" + digit : digit;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return "F" + std::to_string(k - Qt::Key_F1 + 1);
    switch (k) {
    case Qt::Key_Backspace:
        return "BkSp";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return "Tab";
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return "Enter";
    case Qt::Key_Escape:
        return "Esc";
    case Qt::Key_Space:
        return "Space";
    case Qt::Key_PageUp:
        return "PgUp";
    case Qt::Key_PageDown:
        return "PgDn";
    case Qt::Key_End:
        return "End";
    case Qt::Key_Home:
        return "Home";
    case Qt::Key_Left:
        return "Left";
    case Qt::Key_Up:
        return "Up";
    case Qt::Key_Right:
        return "Right";
    case Qt::Key_Down:
        return "Down";
    case Qt::Key_Insert:
        return "Ins";
    case Qt::Key_Delete:
        return "Del";
    default:
        break;
    }
    // Any other key: the system's own name for it.
    return QKeySequence(k).toString(QKeySequence::NativeText).toStdString();
}

// Key 0 and Key_unknown count as modifiers too, so they never produce key text.
bool isModifierKey(int k) {
    return k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta ||
           k == Qt::Key_AltGr || k == Qt::Key_CapsLock || k == Qt::Key_unknown || k == 0;
}

bool isLetterKey(int k) {
    return k >= Qt::Key_A && k <= Qt::Key_Z;
}

} // namespace

ScanCodeSet nativeScanCodeSet() {
#ifdef _WIN32
    return ScanCodeSet::Windows;
#else
    return ScanCodeSet::Xkb;
#endif
}

// Keypad keys skip the scan-code lookup and so always get keyName's "Num" names. The letter hint
// is passed only for A to Z, else 0, and an empty name from recordedKeyName falls back to keyName.
std::string keyTextOf(const QKeyEvent& e, ScanCodeSet set) {
    const auto mods = e.modifiers();
    const int k = e.key();
    if (isModifierKey(k))
        return {};
    const bool keypad = mods.testFlag(Qt::KeypadModifier);
    std::string name;
    if (!keypad)
        name = recordedKeyName(set, e.nativeScanCode(), e.nativeVirtualKey(),
                               isLetterKey(k) ? char('A' + (k - Qt::Key_A)) : 0);
    if (name.empty())
        name = keyName(static_cast<Qt::Key>(k), keypad);
    return keyText(mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier),
                   mods.testFlag(Qt::AltModifier), name);
}

// With no event there is no scan code, so the name comes from keyName alone.
std::string keyTextOf(QKeyCombination key) {
    const auto mods = key.keyboardModifiers();
    if (isModifierKey(key.key()))
        return {};
    return keyText(mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier),
                   mods.testFlag(Qt::AltModifier),
                   keyName(key.key(), mods.testFlag(Qt::KeypadModifier)));
}

// Read-only, so presses never enter as typed characters; the field starts at Shift+A.
HotKeyField::HotKeyField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_A));
}

void HotKeyField::setKey(QKeyCombination key) {
    key_ = key;
    text_ = keyTextOf(key);
    setText(QString::fromStdString(text_));
}

bool HotKeyField::event(QEvent* e) {
    // Tab and the dialog's own keys are recorded too: every combination is accepted.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
        // shortcut. The KeyPress is then handled here, before the base class can move focus on
        // Tab.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        keyPressEvent(k);
        return true;
    }
    return QLineEdit::event(e);
}

void HotKeyField::keyPressEvent(QKeyEvent* e) {
    // A modifier pressed alone leaves the previous combination and text in place.
    if (isModifierKey(e->key()))
        return;
    key_ = QKeyCombination(e->modifiers(), static_cast<Qt::Key>(e->key()));
    // The text comes from the event with its scan code, so it can differ from keyTextOf(key_) for
    // the same combination.
    text_ = keyTextOf(*e, nativeScanCodeSet());
    setText(QString::fromStdString(text_));
}

InputDialog::InputDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Input"));
    setObjectName("frmInput");
    auto* v = new QVBoxLayout(this);
    // Page 0 is the text prompt and page 1 the key recorder; showKeyPage and askText select them
    // by these indices.
    pages_ = new QStackedWidget;

    auto* textPage = new QWidget;
    auto* tv = new QVBoxLayout(textPage);
    prompt_ = new QLabel;
    text_ = new QLineEdit;
    tv->addWidget(prompt_);
    tv->addWidget(text_);
    pages_->addWidget(textPage);

    auto* keyPage = new QWidget;
    auto* kv = new QVBoxLayout(keyPage);
    kv->addWidget(new QLabel("Keypress recorder"));
    hotKey_ = new HotKeyField;
    hotKey_->setObjectName("hkKey");
    kv->addWidget(hotKey_);
    pages_->addWidget(keyPage);
    v->addWidget(pages_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("Ok");
    ok->setObjectName("btnOk");
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("btnCancel");
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(280);
}

void InputDialog::showKeyPage() {
    pages_->setCurrentIndex(1);
    // Reset to Shift+A on every call, so a key from an earlier recording, kept or cancelled, does
    // not carry over.
    hotKey_->setKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_A));
    hotKey_->setFocus();
}

std::optional<std::string> InputDialog::recordKey() {
    showKeyPage();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The text built at the last non-modifier press, or Shift+A when none was pressed.
    return hotKey_->keyText();
}

std::optional<std::string> InputDialog::askText(const QString& prompt, const QString& initial) {
    pages_->setCurrentIndex(0);
    prompt_->setText(prompt);
    text_->setText(initial);
    text_->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Whatever the edit holds, empty included, converted to UTF-8.
    return text_->text().toStdString();
}

} // namespace mervo
