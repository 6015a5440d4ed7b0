#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mervo {

enum class DialogKind { Information, Warning, Error, Confirmation };

// Buttons of a message; combine with |. The answer is one of them.
enum DialogButton : unsigned {
    ButtonNone = 0,
    ButtonOk = 1u << 0,
    ButtonCancel = 1u << 1,
    ButtonYes = 1u << 2,
    ButtonNo = 1u << 3,
    ButtonAbort = 1u << 4,
    ButtonRetry = 1u << 5,
    ButtonIgnore = 1u << 6,
    ButtonAll = 1u << 7,
    ButtonYesToAll = 1u << 8,
    ButtonNoToAll = 1u << 9,
};

// How the core shows the system's messages and asks its questions. The GUI answers with
// message boxes; tests script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Returns the pressed button (ButtonNone when the box was closed without one).
    virtual DialogButton message(DialogKind kind, std::string_view title, std::string_view text,
                                 unsigned buttons, DialogButton defaultButton = ButtonNone) = 0;
    // A one-line text question; nullopt when cancelled.
    virtual std::optional<std::string> inputText(std::string_view title, std::string_view prompt,
                                                 std::string_view initial) = 0;
};

// The dialogs the program uses; a NullDialogs (answers the default button) unless set.
Dialogs& dialogs();
void setDialogs(Dialogs* d);

} // namespace mervo
