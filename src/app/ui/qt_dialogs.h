/*
 * The parent set here is only a fallback owner: boxes open over whatever window is active when
 * they are shown, and the fallback stays null until setParent is called.
 */
#pragma once

#include "util/dialogs.h"

class QWidget;

namespace mervo {

// The system's messages and questions as Qt message boxes.
class QtDialogs final : public Dialogs {
public:
    DialogButton message(DialogKind kind, std::string_view title, std::string_view text,
                         unsigned buttons, DialogButton defaultButton) override;
    std::optional<std::string> inputText(std::string_view title, std::string_view prompt,
                                         std::string_view initial) override;
    void setParent(QWidget* parent) { parent_ = parent; }

private:
    QWidget* parent_ = nullptr;
};

} // namespace mervo
