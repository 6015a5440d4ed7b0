/*
 * Builds and runs the CDU page: a picture with one hotspot per control, the CDU entries' slot
 * lines in group boxes over three columns, an ident box, and one preset group for block kCdu, mode
 * 1. Lines are found by entry index through byIndex_, and hotspots by the first slot index of
 * their control. Entering resets the preset lists, clears marks, opens the aircraft's CDU file
 * when a module is loaded, and then paints the lines once. Saving reads the file back only when it
 * was written, so a failed write keeps the edits. Any change marks that one preset group modified
 * and the page changed.
 */
#include "vri/ui/cdu_page.h"

#include "log/event_log.h"
#include "modules/ui/action_menu_view.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/ui/qt_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

namespace mervo::vri {

CduPage::CduPage(QWidget* parent) : PanelPage(parent) {
    setObjectName("CduPage");
    presets_ = std::make_unique<PresetGroups>(*this);
    // Filled with nulls so lineOf can index any entry; an entry that gets no line stays null.
    byIndex_.resize(kCduEntries, nullptr);
    // The picture with the slot columns beside it, the ident and presets below both: the
    // preset row is wider than the picture and would push the columns off the page.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    v->addLayout(top);

    const PanelPicture& pic = cduPicture();
    const QString folder = qpath(programFolders().mcpImagesFolder);
    // Widgets are made inside their parents: reparenting built trees costs more than making them.
    auto* panel = new QLabel(this);
    panel->setObjectName("pnCdu");
    panel->setFixedSize(pic.width, pic.height);
    panel->setPixmap(
        panelPixmap(folder, pic.file, "GotoCDU - Error changing image ", devicePixelRatioF()));
    for (const PanelControl& c : pic.controls)
        hotspots_.push_back(new Hotspot(this, 0, c, folder, panel));
    top->addWidget(panel, 0, Qt::AlignTop);

    // No scroll area of their own: the lines fit the window, and a short screen scrolls the
    // main window.
    auto* columns = new QHBoxLayout;
    // The line select and function keys in one column, the letters and the rest beside.
    const auto groups = lineGroups(0, kCdu, 1);
    // Maps each group index to a column: the first three groups go to column 0, the fourth to
    // column 1, the fifth to column 2.
    const int columnOf[] = {0, 0, 0, 1, 2};
    std::array<QVBoxLayout*, 3> column{};
    for (auto*& c : column) {
        c = new QVBoxLayout;
        columns->addLayout(c, 1);
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        auto* box = new QGroupBox(qs(groups[i].caption), this);
        auto* form = new QGridLayout(box);
        form->setContentsMargins(6, 4, 6, 4);
        form->setVerticalSpacing(1);
        int row = 0;
        for (const SlotLine& line : groups[i].lines) {
            auto* caption = new QLabel(qs(line.caption), box);
            // The family and mode given here do not matter to this page: slotOf reads cdu[] by the
            // line's slot alone.
            auto* l = new SlotLineLabel(this, Family::Boeing, 1, line, box);
            l->caption = caption;
            form->addWidget(caption, row, 0);
            form->addWidget(l, row++, 1);
            // lineOf reads this table, so it must be filled before any hotspot asks for its line.
            byIndex_[line.slot] = l;
            addLine(l);
        }
        form->setColumnStretch(1, 1);
        column[size_t(columnOf[i])]->addWidget(box);
    }
    for (auto* c : column)
        c->addStretch();
    top->addLayout(columns, 1);

    auto* presetBox = new QGroupBox("CDU Presets", this);
    auto* pv = new QHBoxLayout(presetBox);
    pv->addWidget(new QLabel("Ident:", presetBox));
    ident_ = new QLineEdit(presetBox);
    ident_->setObjectName("edtCDU2_Ident");
    ident_->setMaxLength(4);
    ident_->setFixedWidth(60);
    connect(ident_, &QLineEdit::textEdited, this, [this](const QString& t) {
        VriConfig& cfg = vriConfig();
        // The ident lives in CDU entry 0's value; it counts as an edit only while no file is
        // loading.
        cfg.cdu[0].value = t.toStdString();
        if (!cfg.loading)
            markChanged(std::nullopt);
    });
    pv->addWidget(ident_);
    auto* group = new PresetGroup(kCdu, 1, presetBox);
    group->setObjectName("gbPresetsCDU2");
    presets_->add(group);
    pv->addWidget(group, 1);
    v->addWidget(presetBox);
    v->addStretch();
}

CduPage::~CduPage() {
    actionMenuHub().setLoaderHost(nullptr);
}

void CduPage::reloadPanelAssignments(MenuPage page) {
    // Does nothing while entering_ is set or for another page's menu rebuild, so only outside
    // rebuilds of the CDU menu reload the file.
    if (entering_ || page != MenuPage::Cdu)
        return;
    VriConfig& cfg = vriConfig();
    // The paths are recomputed from the current module before reading, so the reload follows a
    // module change.
    cfg.setAircraftPaths(currentModule().moduleName, cfg.panelType);
    loadConfig();
}

Hotspot* CduPage::hotspot(const std::string& name) const {
    for (Hotspot* h : hotspots_)
        if (h->objectName() == qs(name))
            return h;
    return nullptr;
}

Slot& CduPage::slotOf(const SlotLineLabel& l) {
    return vriConfig().cdu[l.line.slot];
}

// The hotspot is not needed here: on the CDU a slot index alone picks the line, and an index
// outside the table gives null.
SlotLineLabel* CduPage::lineOf(Hotspot*, size_t slot) {
    return slot < byIndex_.size() ? byIndex_[slot] : nullptr;
}

Hotspot* CduPage::hotspotOf(SlotLineLabel* l) {
    // Only the first slot index of each control is compared.
    for (Hotspot* h : hotspots_)
        if (h->control.slotIndexes.front() == l->line.slot)
            return h;
    return nullptr;
}

void CduPage::refreshSlots() {
    {
        // Signals are blocked while the stored ident is written back, so a refresh is not taken
        // for an edit.
        const QSignalBlocker blocker(ident_);
        ident_->setText(qs(vriConfig().cdu[0].value));
    }
    repaintLines();
}

void CduPage::markChanged(std::optional<PanelBlock>) {
    // The block argument is ignored: the CDU has a single preset group, kCdu mode 1.
    presets_->markModified(kCdu, 1);
    setPanelChanged(true);
}

void CduPage::clearChanges() {
    clearMarks();
    repaintLines();
}

void CduPage::clearMarks() {
    vriConfig().clearChangeMarks();
    presets_->clearModified();
    setPanelChanged(false);
}

void CduPage::loadConfig() {
    VriConfig& cfg = vriConfig();
    // Reads the CDU file at the path that setAircraftPaths last set, then writes its values into
    // the ident and lines.
    cfg.CDUConfigLoad(cfg.paths.cduFile, false);
    refreshSlots();
}

bool CduPage::enterFromHeader() {
    VriConfig& cfg = vriConfig();
    // The flag spans both the list rebuild and the entry, and is cleared whatever GotoCDU returns.
    cfg.pageWideOperation = true;
    // 4 is the CDU's panel number (kCduPanel).
    presets_->rebuildLists(4);
    const bool entered = GotoCDU();
    cfg.pageWideOperation = false;
    return entered;
}

bool CduPage::GotoCDU() {
    VriConfig& cfg = vriConfig();
    if (!cfg.cduEnabled)
        return false;
    presets_->resetLists();
    clearCurrent();
    // The lines are painted once, after the file is in.
    clearMarks();
    if (currentModule().hasModule()) {
        rebuildActionMenu("GotoCDU");
        cfg.openCduForAircraft(currentModule().moduleName);
    }
    // Cleared again after opening the file, so any marks left by the load are dropped and the
    // entry starts unmodified.
    clearMarks();
    refreshSlots();
    setFocus();
    return true;
}

bool CduPage::save() {
    VriConfig& cfg = vriConfig();
    cfg.setAircraftPaths(currentModule().moduleName, cfg.panelType);
    cfg.pageWideOperation = true;
    // Only a written file is read back: reading the old one would drop the edits.
    const bool saved = cfg.CDUConfigSave(false);
    if (saved)
        loadConfig();
    return finishSave(saved);
}

void CduPage::resetPresetLists() {
    presets_->resetLists();
}

bool CduPage::saveAircraftConfig() {
    VriConfig& cfg = vriConfig();
    cfg.setAircraftPaths(currentModule().moduleName, cfg.panelType);
    // A failed write returns before the reload and the clearing, so the edits remain in memory and
    // stay marked.
    if (!cfg.CDUConfigSave(false))
        return false;
    loadConfig();
    clearChanges();
    // The framework is asked to reload only once the file is written and read back.
    askFrameworkToReload();
    return true;
}

} // namespace mervo::vri
