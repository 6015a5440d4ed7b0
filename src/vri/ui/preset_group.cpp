/*
 * Builds the preset group widgets and runs their rules. PresetGroups connects each group's list
 * and buttons to its handlers and fills every list from one PresetLists for the page's panel, or
 * from a separate CDU list where needed. It turns Save, Rename and Delete on or off from the
 * selection, the modified mark and the block and mode's activity. Choosing a preset applies it to
 * the VRI configuration and tells the host, which refreshes its slots. New, Save, Rename and
 * Delete end by rebuilding every list, so every group's selection returns to "-- Presets --".
 * Lists stay empty until rebuildLists has given a panel.
 */
#include "vri/ui/preset_group.h"

#include "log/event_log.h"
#include "util/dialogs.h"
#include "util/text.h"
#include "util/ui/qt_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace mervo::vri {
namespace fs = std::filesystem;

namespace {

// The visible text of the list: the preset's display name when one is selected, otherwise the
// placeholder at index 0.
std::string selectedName(const PresetGroup* g) {
    return g->list()->currentText().toStdString();
}

// Index 0 is the placeholder added by the constructor and by fillList, so any higher index is a
// real preset.
bool selected(const PresetGroup* g) {
    return g->list()->currentIndex() > 0;
}

void warn(const std::string& text) {
    dialogs().message(DialogKind::Warning, "MERVO", text, ButtonOk, ButtonOk);
}

} // namespace

PresetGroup::PresetGroup(int block, int mode, QWidget* parent)
    : QGroupBox(parent), block_(block), mode_(mode) {
    // Object names end with the suffix, e.g. block 2 mode 3 gives "gbPresets2_3" and
    // "btnPresetSave2_3"; PresetGroups::add renames them when the page gives the group another
    // name.
    const QString suffix = this->suffix();
    setObjectName("gbPresets" + suffix);
    auto* layout = new QHBoxLayout(this);
    list_ = new QComboBox(this);
    list_->setObjectName("cbbPresetList" + suffix);
    list_->addItem(qs(kNoPreset));
    list_->setMinimumContentsLength(16);
    list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(list_, 1);
    // The pointers are filled through their addresses, so one loop creates, names and lays out the
    // four buttons in the order New, Save, Rename, Delete.
    const std::pair<QPushButton**, const char*> buttons[] = {
        {&new_, "New"}, {&save_, "Save"}, {&rename_, "Rename"}, {&delete_, "Delete"}};
    for (auto [button, text] : buttons) {
        *button = new QPushButton(QString::fromLatin1(text), this);
        (*button)->setObjectName("btnPreset" + QString::fromLatin1(text) + suffix);
        layout->addWidget(*button);
    }
    // Nothing is selected yet, so only the list and New start enabled.
    save_->setEnabled(false);
    rename_->setEnabled(false);
    delete_->setEnabled(false);
}

QString PresetGroup::suffix() const {
    // Block kCdu gives "CDU"; any other block gives block and mode, e.g. block 4 mode 1 gives
    // "4_1".
    return block_ == kCdu ? QStringLiteral("CDU") : QStringLiteral("%1_%2").arg(block_).arg(mode_);
}

void PresetGroups::add(PresetGroup* group) {
    groups_.push_back(group);
    // A page that names its group ("gbPresetsEFIS1") names the list and buttons after it.
    if (const QString name = group->objectName();
        name.startsWith("gbPresets") && name != "gbPresets" + group->suffix()) {
        // Nine is the length of "gbPresets": "gbPresetsEFIS1" gives the tail "EFIS1" and so
        // "cbbPresetListEFIS1". A group still carrying its default name keeps its widget names.
        const QString tail = name.mid(9);
        group->list()->setObjectName("cbbPresetList" + tail);
        group->newButton()->setObjectName("btnPresetNew" + tail);
        group->saveButton()->setObjectName("btnPresetSave" + tail);
        group->renameButton()->setObjectName("btnPresetRename" + tail);
        group->deleteButton()->setObjectName("btnPresetDelete" + tail);
    }
    // `activated` comes from the user only: filling and resetting the lists applies nothing.
    QObject::connect(group->list(), &QComboBox::activated, group, [this, group] { apply(group); });
    // Each connection uses the group as context, so it goes when the group is destroyed; the
    // lambdas capture `this`, so this object has to live as long as its groups.
    QObject::connect(group->newButton(), &QPushButton::clicked, group,
                     [this, group] { onNew(group); });
    QObject::connect(group->saveButton(), &QPushButton::clicked, group,
                     [this, group] { onSave(group); });
    QObject::connect(group->renameButton(), &QPushButton::clicked, group,
                     [this, group] { onRename(group); });
    QObject::connect(group->deleteButton(), &QPushButton::clicked, group,
                     [this, group] { onDelete(group); });
    // A group built after the lists or a mode-3 switch joins in their state.
    if (panel_)
        fillList(group);
    // panel_ is 0 until the first rebuildLists, which fills every group added by then; inactive_
    // holds the pairs switched off by setActive, whatever groups existed at the time.
    if (inactive_.count({group->block(), group->mode()}))
        activate(group, false);
}

void PresetGroups::fillList(PresetGroup* g) {
    QComboBox* list = g->list();
    // The blocker keeps clear() and addItem() from sending index signals; after the first addItem
    // the list sits at index 0.
    const QSignalBlocker block(list);
    list->clear();
    list->addItem(qs(kNoPreset));
    // The CDU groups keep their own list whatever the panel type.
    PresetLists cdu;
    const PresetLists* from = &lists_;
    // A temporary PresetLists for the CDU panel is built on each fill when a CDU group sits on a
    // page whose lists are for another panel.
    if (g->block() == kCdu && lists_.panel() != kCduPanel) {
        cdu.rebuild(kCduPanel);
        from = &cdu;
    }
    for (const PresetEntry& e : from->entries(g->block()))
        list->addItem(qs(e.name));
}

// Rereads the entries for the panel, refills every group and then resets every selection and
// modified mark.
void PresetGroups::rebuildLists(int panel) {
    panel_ = panel;
    lists_.rebuild(panel);
    for (auto* g : groups_)
        fillList(g);
    resetLists();
}

void PresetGroups::resetLists() {
    for (auto* g : groups_) {
        const QSignalBlocker block(g->list());
        g->list()->setCurrentIndex(0);
        g->setModified(false);
        g->saveButton()->setEnabled(false);
        g->renameButton()->setEnabled(false);
        g->deleteButton()->setEnabled(false);
    }
}

// RADIOS and CDU groups match on the block alone; panel blocks also need the mode. A group showing
// only the placeholder is skipped, so an edit in block 2 mode 1 with nothing chosen there returns
// false and enables no Save.
bool PresetGroups::markModified(int block, int mode) {
    bool any = false;
    for (auto* g : groups_)
        if (g->block() == block && (block == kRadios || block == kCdu || g->mode() == mode) &&
            selected(g)) {
            g->setModified(true);
            g->saveButton()->setEnabled(true);
            any = true;
        }
    return any;
}

void PresetGroups::clearModified() {
    for (auto* g : groups_) {
        g->setModified(false);
        g->saveButton()->setEnabled(false);
    }
}

void PresetGroups::setActive(int block, int mode, bool active) {
    if (active)
        inactive_.erase({block, mode});
    else
        inactive_.insert({block, mode});
    for (auto* g : groups_)
        if (g->block() == block && g->mode() == mode)
            activate(g, active);
}

// Off disables the list, New and the three preset buttons. On enables the list and New and
// restores Rename and Delete, with Save following the modified mark, only when a preset is
// selected; otherwise those three keep their state.
void PresetGroups::activate(PresetGroup* g, bool active) {
    g->list()->setEnabled(active);
    g->newButton()->setEnabled(active);
    if (!active) {
        g->saveButton()->setEnabled(false);
        g->renameButton()->setEnabled(false);
        g->deleteButton()->setEnabled(false);
    } else if (selected(g)) {
        g->saveButton()->setEnabled(g->modified());
        g->renameButton()->setEnabled(true);
        g->deleteButton()->setEnabled(true);
    }
}

// A CDU group on a page whose lists are for another panel looks its name up in lists rebuilt for
// its own panel, as fillList filled it; the lookup may still come back empty.
std::optional<fs::path> PresetGroups::selectedFile(const PresetGroup* g) const {
    if (!selected(g))
        return std::nullopt;
    const int panel = panelOf(g);
    if (panel == lists_.panel())
        return lists_.fileOf(g->block(), selectedName(g));
    PresetLists cdu;
    cdu.rebuild(panel);
    return cdu.fileOf(g->block(), selectedName(g));
}

void PresetGroups::apply(PresetGroup* g) {
    const int b = g->block();
    // RADIOS presets are always applied and written as mode 1, whatever mode the group has.
    const int m = b == kRadios ? 1 : g->mode();
    _log("[MAIN] cbbPresetListChange - bk=" + std::to_string(b) + " m=" + std::to_string(m), 3);
    VriConfig& config = vriConfig();
    // Choosing the placeholder applies nothing: it clears the configuration's change marks and the
    // group's modified state and has the host redraw the slots.
    if (!selected(g)) {
        g->newButton()->setEnabled(true);
        g->saveButton()->setEnabled(false);
        g->renameButton()->setEnabled(false);
        g->deleteButton()->setEnabled(false);
        g->setModified(false);
        config.clearChangeMarks();
        host_.refreshSlots();
        return;
    }
    const auto file = selectedFile(g);
    // The name was listed but has no file now; rebuilding drops it and resets every selection.
    if (!file) {
        warn("The preset \"" + selectedName(g) + "\" is no longer there.");
        rebuildLists(panel_);
        return;
    }
    const bool changed = applyPreset(config, panelOf(g), b, m, *file);
    if (changed)
        host_.markChanged(b, m);
    g->renameButton()->setEnabled(true);
    g->deleteButton()->setEnabled(true);
    // Coming after markChanged, these leave the applied group unmodified with Save off even if the
    // host's change marking set them.
    g->saveButton()->setEnabled(false);
    g->setModified(false);
    host_.refreshSlots();
    if (b != kCdu)
        host_.recomputeSwitcherLock(m);
}

bool PresetGroups::write(PresetGroup* g, const fs::path& file, const std::string& name) {
    const int b = g->block();
    const int m = b == kRadios ? 1 : g->mode();
    if (!writePreset(vriConfig(), panelOf(g), b, m, file, name)) {
        warn("Could not save preset!");
        return false;
    }
    const std::string shown = presetDisplayName(file);
    // Rereads the folder so a new or renamed preset shows; this also resets every other group's
    // selection.
    rebuildLists(panel_);
    const QSignalBlocker block(g->list());
    // The written preset is found again by its display name; when findText gives -1, max keeps the
    // list on the placeholder.
    g->list()->setCurrentIndex(std::max(0, g->list()->findText(qs(shown))));
    // The list and New are enabled even for an inactive block and mode; Rename stays disabled from
    // the reset until the caller turns it on.
    g->list()->setEnabled(true);
    g->newButton()->setEnabled(true);
    g->deleteButton()->setEnabled(true);
    g->saveButton()->setEnabled(false);
    g->setModified(false);
    return true;
}

void PresetGroups::onNew(PresetGroup* g) {
    const auto answer = dialogs().inputText("New preset", "Preset name", "");
    // A cancelled dialog and a name of only spaces both end here without writing.
    const std::string name = answer ? text::trim(*answer) : std::string();
    if (name.empty())
        return;
    if (auto problem = presetNameProblem(name)) {
        warn(*problem);
        return;
    }
    const int b = g->block();
    const int m = b == kRadios ? 1 : g->mode();
    _log("[PRESETS] Preset_new - p=" + std::to_string(panelOf(g)) + " b=" + std::to_string(b) +
             " m=" + std::to_string(m) + " n=" + name,
         3);
    const fs::path folder = presetFolder(panelOf(g), b);
    // The file stem is derived from the name and the folder, while write receives the name itself,
    // so the display name and file name can differ.
    const fs::path file = folder / text::utf8ToPath(newPresetFileStem(name, folder) + ".txt");
    std::error_code ec;
    // Another preset already has this file name: replacing it silently would lose it.
    if (fs::exists(file, ec) &&
        dialogs().message(DialogKind::Confirmation, "MERVO",
                          "A preset file named \"" + text::pathToUtf8(file.filename()) +
                              "\" already exists (\"" + presetDisplayName(file) +
                              "\").\r\n\r\nReplace it?",
                          ButtonYes | ButtonNo, ButtonNo) != ButtonYes)
        return;
    // After a new preset is written, Save is turned back on and Rename stays off.
    if (write(g, file, name)) {
        g->saveButton()->setEnabled(true);
        g->renameButton()->setEnabled(false);
    }
}

void PresetGroups::onSave(PresetGroup* g) {
    if (!selected(g)) {
        warn("Select a preset from the list first!");
        return;
    }
    const int b = g->block();
    const int m = b == kRadios ? 1 : g->mode();
    _log("[PRESETS] btnPreset_saveClick - p=" + std::to_string(panelOf(g)) +
             " b=" + std::to_string(b) + " m=" + std::to_string(m),
         3);
    const auto file = selectedFile(g);
    // The selected file is rewritten from the current configuration under its own name; a missing
    // file or a failed write stops before the aircraft configuration is saved.
    if (!file || !write(g, *file, selectedName(g)))
        return;
    g->renameButton()->setEnabled(true);
    host_.saveAircraftConfig();
}

void PresetGroups::onRename(PresetGroup* g) {
    if (!selected(g))
        return;
    const std::string current = selectedName(g);
    const auto answer = dialogs().inputText("Rename preset", "New name", current);
    const std::string name = answer ? text::trim(*answer) : std::string();
    // Cancelling, clearing the name or keeping it unchanged does nothing.
    if (name.empty() || name == current)
        return;
    // Only the display name is checked: the preset keeps its file, which write rewrites with the
    // new name.
    if (auto problem = presetDisplayNameProblem(name)) {
        warn(*problem);
        return;
    }
    const auto file = selectedFile(g);
    if (!file || !write(g, *file, name))
        return;
    g->renameButton()->setEnabled(true);
    host_.saveAircraftConfig();
}

void PresetGroups::onDelete(PresetGroup* g) {
    if (!selected(g)) {
        dialogs().message(DialogKind::Information, "MERVO", "Select a preset from the list first!",
                          ButtonOk, ButtonOk);
        return;
    }
    const char* question = g->block() == kCdu      ? "Delete current CDU preset?"
                           : g->block() == kRadios ? "Delete current Radio preset?"
                                                   : "Delete current Panel preset?";
    if (dialogs().message(DialogKind::Confirmation, "MERVO", question, ButtonYes | ButtonNo,
                          ButtonNo) != ButtonYes)
        return;
    // With no file behind the selected name nothing is removed and nothing is warned; the lists
    // are rebuilt either way, resetting every selection.
    if (const auto file = selectedFile(g)) {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing; it is logged with
        // level 99 and shown.
        fs::remove(*file, ec);
        if (ec) {
            _log("PresetDelete - Error deleting " + text::pathToUtf8(*file) + " " + ec.message(),
                 99);
            warn("Could not delete preset!");
        }
    }
    rebuildLists(panel_);
    g->newButton()->setEnabled(true);
}

} // namespace mervo::vri
