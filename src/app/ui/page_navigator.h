// The main window's page host and navigation guard: which main page is shown, the page and
// header buttons' looks, the unsaved-change flags of the assignment pages, and the one rule
// that no way off a page drops its edits without "Ignore changes?". A request for the start
// page that comes from outside (a device change that needs the setup) waits while a page holds
// edits: the header shows the setup request beside them, and the start page follows once the
// edits are saved or dropped.
#pragma once

#include <QObject>

#include <functional>

class QLabel;
class QStackedWidget;

namespace mervo {

class PictureButton;
namespace hid {
class JoystickPage;
}
namespace vri {
class CduPage;
class McpPage;
} // namespace vri

class PageNavigator : public QObject {
    Q_OBJECT
public:
    enum Page { StartPage = 0, JoystickPage, McpPage, CduPage, TracerPage };

    struct Parts {
        QStackedWidget* pages = nullptr;
        PictureButton* home = nullptr;
        PictureButton* vri = nullptr;
        PictureButton* cdu = nullptr;
        PictureButton* joysticks = nullptr;
        PictureButton* save = nullptr;
        PictureButton* revert = nullptr;
        QLabel* savedTick = nullptr;    // shown for a while after a page saved
        QLabel* setupRequest = nullptr; // shown while a start page request waits for edits
        hid::JoystickPage* joystickPage = nullptr;
        vri::McpPage* mcpPage = nullptr;
        vri::CduPage* cduPage = nullptr;
        std::function<void()> showSummary;    // the start page's "Summary" sub-page
        std::function<void()> rerunSelection; // Revert: the module selection runs again
    };

    PageNavigator(const Parts& parts, QObject* parent = nullptr);

    Page currentPage() const;
    int pageState() const { return pageState_; }

    // A page button: asks "Ignore changes?" when edits are unsaved; Cancel keeps the page.
    void gotoMainPage(Page page);
    // The home button: ignored on the start page; asks as a page button does.
    void homeClicked();
    // Shows the start page without asking: at start-up, after the edits were let go, when a
    // page can no longer be shown.
    void goHome();
    // Something outside the user's clicks wants the start page (a device that needs the
    // setup): at once without edits, else once they are saved or dropped.
    void requestStartPage();
    bool startPageRequested() const { return startPageRequested_; }

    // "Ignore changes?" when edits are unsaved; true when the page may be left (the edits are
    // then dropped by whoever leaves).
    bool mayLeave();
    bool hasUnsavedChanges() const { return unsavedJoystick_ || unsavedPanel_; }
    void setUnsavedJoystickChanges(bool v);
    void setUnsavedPanelChanges(bool v);

    // The module selection changed (after its own question): edits dropped, the page shown
    // re-entered for the new module, or the start page when it cannot be shown.
    void moduleChanged();
    bool moduleSelected() const { return moduleSelected_; }
    void setModuleSelected(bool v);
    // The MCP and CDU page buttons follow the module selection and the VRI settings in force.
    void refreshVriButtons();
    void refreshPageButtons();
    // Start-up: every page button in its first look.
    void resetButtons();
    // The tracer page is shown over the page of the moment, which comes back when it goes.
    void showTracer();
    void leaveTracer();

private:
    void editsChanged();
    void showSavedTick();
    void dropEdits();
    void setSaveRevert(bool enabled);

    Parts p_;
    bool unsavedJoystick_ = false;
    bool unsavedPanel_ = false;
    bool moduleSelected_ = false;
    bool startPageRequested_ = false;
    int pageState_ = 255;
    Page beforeTracer_ = StartPage;
};

} // namespace mervo
