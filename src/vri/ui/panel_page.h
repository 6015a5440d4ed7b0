// What the MCP and CDU pages share: slot lines and hotspots on a panel picture, their hover
// pairing, the left click that opens the action menu on a slot, the right or middle click that
// tests it in the simulator, and the page's side of the action menu (the current panel label).
// The pages say which slot a line or hotspot stands for; the rules live in vri/panel_rules.h.
#pragma once

#include "modules/action_menu.h"
#include "vri/panel_rules.h"
#include "vri/vri_config.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <unordered_map>

namespace mervo::vri {

class PanelPage;

// A picture from a panel images folder; the "@2x" drawing on a scaled screen. A missing
// picture is logged with `logText` and gives a null pixmap.
QPixmap panelPixmap(const QString& folder, const std::string& name, const std::string& logText,
                    qreal devicePixelRatio);
// Forgets the pictures read so far, so that they are read again (a picture file replaced, a
// benchmark of a first entry).
void clearPanelPixmaps();

// One slot line: the action of one slot, in the slot's colour.
class SlotLineLabel : public QLabel {
    Q_OBJECT
public:
    SlotLineLabel(PanelPage* page, Family family, int mode, const SlotLine& line,
                  QWidget* parent = nullptr);
    Family family;
    int mode;
    SlotLine line;
    QLabel* caption = nullptr;

    // Text and colour from the slot; a highlight overrides the colour.
    void showSlot(const std::string& value, bool changed);
    void setHighlighted(bool on);
    void setUnderlined(bool on);
    void setBold(bool on);
    // A mode switcher locked by "Unlock": greyed, its hint saying how to change it.
    void setLocked(bool locked);
    bool locked() const { return locked_; }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void restyle();
    PanelPage* page_;
    bool empty_ = true, changed_ = false, highlighted_ = false, underlined_ = false, bold_ = false,
         locked_ = false;
};

// A hotspot over one control of the panel picture.
class Hotspot : public QLabel {
    Q_OBJECT
public:
    Hotspot(PanelPage* page, int type, const PanelControl& control, const QString& folder,
            QWidget* parent);
    int type;
    const PanelControl& control;
    QString folder;
    // Shows one of the control's pictures; the log text names the handler when it is missing.
    void showPicture(const std::string& name, const std::string& logText);
    void showNormal(const std::string& logText);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    PanelPage* page_;
};

class PanelPage : public QWidget, public PanelLabelTarget, public MenuLoaderHost {
    Q_OBJECT
public:
    explicit PanelPage(QWidget* parent = nullptr);
    ~PanelPage() override;

    // PanelLabelTarget: the current panel label of the action menu.
    std::string labelName() override;
    std::string labelText() override;
    void setLabelText(const std::string& text) override;
    std::optional<std::string> labelTextOf(const std::string& name) override;
    void setLabelTextOf(const std::string& name, const std::string& text) override;

    SlotLineLabel* currentLabel() const { return current_; }
    SlotLineLabel* line(const std::string& name) const;
    bool panelChanged() const { return panelChanged_; }

    // The header Revert: asks, then has the module selection run again, which re-enters the page.
    void revert();

    // The handlers of lines and hotspots.
    void lineEntered(SlotLineLabel* l);
    void lineLeft(SlotLineLabel* l);
    void linePressed(SlotLineLabel* l, Qt::MouseButton button);
    void lineReleased(SlotLineLabel* l);
    void hotspotEntered(Hotspot* h);
    void hotspotLeft(Hotspot* h);
    void hotspotPressed(Hotspot* h, Qt::MouseButton button);

signals:
    // Unsaved panel changes came or went: the header Save and Revert follow.
    void unsavedChanged(bool unsaved);
    // Saved: the header shows its tick.
    void saved();
    // Revert confirmed: the module selection runs again and re-enters the page.
    void revertRequested();

protected:
    // What a page says about its lines and hotspots.
    virtual int menuType() const = 0; // the panel type in titles
    virtual MenuPage menuPage() const = 0;
    virtual Slot& slotOf(const SlotLineLabel& l) = 0;
    // The line of a hotspot's slot in the mode shown.
    virtual SlotLineLabel* lineOf(Hotspot* h, size_t slot) = 0;
    // The hotspot of a line on the picture shown; nullptr when it has none there.
    virtual Hotspot* hotspotOf(SlotLineLabel* l) = 0;
    // Whether the hotspot's block and mode take input (not mode 3 while it is switched off).
    virtual bool hotspotActive(Hotspot* h) = 0;
    // Every change mark cleared, header Save and Revert disabled.
    virtual void clearChanges() = 0;
    // The page's preset lists back at "-- Presets --", their buttons disabled.
    virtual void resetPresetLists() = 0;

    void addLine(SlotLineLabel* l);
    void repaintLine(SlotLineLabel* l);
    void repaintLines();
    void clearCurrent();
    void popupMenu(SlotLineLabel* target, const std::string& title);
    // Runs `leave` now, or once the action menu has closed when it is open.
    void afterMenu(std::function<void()> leave);
    void sendTest(const std::string& value);
    void setPanelChanged(bool changed);
    // Entering with a module: the action menu rebuilt for the page, which becomes its target;
    // a failure is logged under the entry's name (`entry`: "GotoVRI", "GotoCDU").
    void rebuildActionMenu(const std::string& entry);
    // The end of a header Save, with whether the file was written. Written (and read back): the
    // preset lists reset, the change marks cleared, the framework told to reload when it runs
    // the module, the tick shown. Not written: the edits stay with their marks and the header
    // Save, and nothing is reloaded anywhere. Answers `written`.
    bool finishSave(bool written);
    // The framework reloads its configuration when it runs the module being edited.
    void askFrameworkToReload();

    std::unordered_map<std::string, SlotLineLabel*> lines_;
    SlotLineLabel* current_ = nullptr;
    bool panelChanged_ = false;
    // Set while the page's own entry rebuilds the menu, whose reload request it then ignores.
    bool entering_ = false;

private:
    // After the menu closed: the leave handling of the line or hotspot it was opened from, when
    // the mouse is no longer over it (the window system sends no leave once the menu took the
    // mouse).
    void leaveMenuSourceUnlessHovered();

    bool menuOpen_ = false;
    std::function<void()> pendingLeave_;
    QPointer<QWidget> menuSource_;
};

} // namespace mervo::vri
