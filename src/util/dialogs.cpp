#include "util/dialogs.h"

namespace mervo {
namespace {

// Used before the GUI exists and by command-line runs: nobody to ask, so the default holds.
class NullDialogs final : public Dialogs {
public:
    DialogButton message(DialogKind, std::string_view, std::string_view, unsigned buttons,
                         DialogButton defaultButton) override {
        if (defaultButton != ButtonNone)
            return defaultButton;
        for (unsigned b = 1; b <= ButtonNoToAll; b <<= 1)
            if (buttons & b)
                return static_cast<DialogButton>(b);
        return ButtonNone;
    }
    std::optional<std::string> inputText(std::string_view, std::string_view,
                                         std::string_view) override {
        return std::nullopt;
    }
};

NullDialogs nullDialogs;
Dialogs* current = &nullDialogs;

} // namespace

Dialogs& dialogs() {
    return *current;
}
void setDialogs(Dialogs* d) {
    current = d ? d : &nullDialogs;
}

} // namespace mervo
