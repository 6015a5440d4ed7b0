/*
 * Builds and drives the MCP/FCU page for panel types 1..3. It keeps a stack of pictures (per type
 * and block, with hotspots and jump buttons) and a stack of blocks; each block has three mode
 * pages, each with an ident, a preset group and slot lines. Widgets are built lazily, one
 * FamilyWidgets per family: showBlock and selectMode call ensurePicture, ensureBlock, ensureMode
 * and ensureLines, and each widget takes its value from vriConfig() when it is built. The shared
 * state is type_, block_ (the visible block), modes_ (the current mode of each block) and locked_.
 * GotoVRI resets to EFIS mode 1 and opens the aircraft file; save reads the file back only after a
 * successful write.
 */
#include "vri/ui/mcp_page.h"

#include "log/event_log.h"
#include "modules/ui/action_menu_view.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/dialogs.h"
#include "util/ui/picture_button.h"
#include "util/ui/qt_text.h"
#include "vri/conversion.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <tuple>

namespace mervo::vri {

namespace {

// The number of columns that flow spreads a mode's group boxes over.
constexpr int kColumns = 4;

// Type 3 uses the FCU image folder; every other type uses the MCP folder.
QString imagesFolder(int type) {
    return qpath(type == 3 ? programFolders().fcuImagesFolder : programFolders().mcpImagesFolder);
}

// The mode group's caption word: " EFIS Mode 1 ", " MCP Mode 1 " (on the FCU too), " User Mode 1 ".
const char* modeGroupWord(int block) {
    // Any block other than EFIS and MCP, RADIOS included, is called "User".
    return block == kEfis ? "EFIS" : block == kMcp ? "MCP" : "User";
}

// Puts group boxes into columns, each into the shortest so far.
void flow(QGridLayout* grid, const std::vector<std::pair<QGroupBox*, int>>& boxes) {
    std::array<QVBoxLayout*, kColumns> columns{};
    std::array<int, kColumns> heights{};
    for (int c = 0; c < kColumns; ++c) {
        columns[size_t(c)] = new QVBoxLayout;
        columns[size_t(c)]->setSpacing(4);
        grid->addLayout(columns[size_t(c)], 0, c);
    }
    for (auto [box, lines] : boxes) {
        // Picks the column with the smallest height so far; on a tie min_element returns the
        // leftmost. Example: heights {5, 3, 3, 7} put the next box in column 1.
        const size_t c = size_t(std::min_element(heights.begin(), heights.end()) - heights.begin());
        columns[c]->addWidget(box);
        // A height in lines, not pixels: each box counts its lines plus 2 for its frame and
        // caption.
        heights[c] += lines + 2;
    }
    for (auto* c : columns)
        c->addStretch();
}

} // namespace

struct McpPage::FamilyWidgets {
    Family family;
    // A block is built when first shown, and in it each mode's ident, preset group and lines
    // when that mode is first shown; until then their state lives in vriConfig() and the
    // preset groups, and is given to them as they are built.
    std::array<int, 3> blockIndex{-1, -1, -1};
    std::array<QStackedWidget*, 3> modeStacks{};
    // A null ident means that mode page is not built; ensureMode tests this.
    std::array<std::array<QLineEdit*, 3>, 3> idents{};
    std::array<QCheckBox*, 3> unlock{};
    std::unique_ptr<PresetGroups> presets;
    // RADIOS lines are keyed with mode 1 whatever mode built them, which is the same key lineOf
    // uses.
    std::map<std::tuple<int, int, size_t>, SlotLineLabel*> lineAt; // block, mode, slot
    // Where a mode's lines go until they are built (RADIOS: block 4).
    std::array<std::array<QVBoxLayout*, 3>, 4> linesHost{};
    // Every line of the family in build order; ensureLines adapts and repaints just the part added
    // since its size mark.
    std::vector<SlotLineLabel*> all;
    QLabel* dmeNotice = nullptr;
};

McpPage::McpPage(QWidget* parent) : PanelPage(parent) {
    setObjectName("McpPage");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    pictures_ = new QStackedWidget;
    pictures_->setObjectName("pcMcpPictures");
    pictures_->setFixedSize(622, 232);
    top->addWidget(pictures_);
    // The block's mode tabs and mode-3 box beside the picture.
    auto* header = new QVBoxLayout;
    for (int b = 1; b <= 3; ++b) {
        auto* tabs = new QTabBar;
        // The tab bars of blocks 1..3 are named in this order.
        static const char* names[] = {"tsEFIS", "tsMCP", "tsUSER"};
        tabs->setObjectName(names[b - 1]);
        for (int m = 1; m <= 3; ++m)
            tabs->addTab(QString(" Mode %1 ").arg(m));
        tabs->setVisible(false);
        // Only the visible block's tab bar selects a mode; a change on a hidden bar is only
        // recorded in the bar itself.
        connect(tabs, &QTabBar::currentChanged, this, [this, b](int index) {
            if (b == kUser)
                _log("[USER Change] tab=" + std::to_string(index), 3);
            if (b == block_)
                selectMode(index + 1);
        });
        tabs_[size_t(b - 1)] = tabs;
        header->addWidget(tabs);
        auto* box = new QCheckBox("Check to enable mode 3");
        static const char* boxNames[] = {"cbEFISMode3", "cbMCPMode3", "cbUSERMode3"};
        box->setObjectName(boxNames[b - 1]);
        // Starts checked; refreshSlots later sets it from each block's mode3Enabled.
        box->setChecked(true);
        box->setVisible(false);
        connect(box, &QCheckBox::toggled, this, [this, b](bool on) { setMode3Enabled(b, on); });
        mode3_[size_t(b - 1)] = box;
        header->addWidget(box);
    }
    header->addStretch();
    top->addLayout(header, 1);
    v->addLayout(top);

    // Each block scrolls on its own (see ensureBlock).
    blocks_ = new QStackedWidget;
    blocks_->setObjectName("pcMcpBlocks");
    v->addWidget(blocks_, 1);
}

McpPage::~McpPage() {
    ActionMenuHub& hub = actionMenuHub();
    hub.setLoaderHost(nullptr);
}

McpPage::FamilyWidgets& McpPage::fam() const {
    // Assumes the current type's family is built; callers check families_ or call ensureBuilt
    // first.
    return *families_[size_t(familyOf(type_))];
}

PresetGroups* McpPage::presets() const {
    auto& f = families_[size_t(familyOf(type_))];
    // Null until the current type's family has been built.
    return f ? f->presets.get() : nullptr;
}

Hotspot* McpPage::hotspot(const std::string& name) const {
    // Only the current type's hotspots are searched; the list is missing until a picture of that
    // type is built.
    auto it = hotspots_.find(type_);
    if (it == hotspots_.end())
        return nullptr;
    for (Hotspot* h : it->second)
        if (h->objectName() == qs(name))
            return h;
    return nullptr;
}

QLineEdit* McpPage::identBox(int block, int mode) const {
    auto& f = families_[size_t(familyOf(type_))];
    // Null when the family or that mode page has not been built yet.
    return f ? f->idents[size_t(block - 1)][size_t(mode - 1)] : nullptr;
}

// Building --------------------------------------------------------------------------------------

void McpPage::ensureBuilt(int type) {
    const Family f = familyOf(type);
    // Only the first call for a family creates its widgets; later calls keep the built widgets and
    // their preset state.
    if (!families_[size_t(f)]) {
        auto w = std::make_unique<FamilyWidgets>();
        w->family = f;
        w->presets = std::make_unique<PresetGroups>(*this);
        families_[size_t(f)] = std::move(w);
    }
}

void McpPage::ensureBlock(int block) {
    FamilyWidgets& fw = fam();
    int& index = fw.blockIndex[size_t(block - 1)];
    if (index >= 0)
        return;
    // A scroll area of its own: one shared by all blocks would keep the scroll position of the
    // last block and the height of the tallest.
    auto* scroll = new QScrollArea(blocks_);
    // The name takes type 3 for Airbus and type 2 for Boeing, so types 1 and 2 share block names.
    scroll->setObjectName(qs("sbBlock" + blockWord(fw.family == Family::Airbus ? 3 : 2, block)));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildBlock(fw.family, block, scroll->viewport()));
    // Storing the stack index is what marks the block as built.
    index = blocks_->addWidget(scroll);
}

void McpPage::ensureMode(int block, int mode) {
    ensureBlock(block);
    FamilyWidgets& fw = fam();
    if (!fw.idents[size_t(block - 1)][size_t(mode - 1)])
        buildModePage(fw.family, block, mode);
    // Runs even when the mode page exists, because its lines may still be pending; it returns at
    // once once they are built.
    ensureLines(block, mode);
}

void McpPage::ensurePicture(int type, int block) {
    // Built when first shown, like the lines.
    if (!pictureIndex_.count({type, block}))
        pictureIndex_[{type, block}] = pictures_->addWidget(buildPicture(type, block));
}

QWidget* McpPage::buildPicture(int type, int block) {
    const PanelPicture& pic = panelPicture(type, block);
    const QString folder = imagesFolder(type);
    auto* page = new QWidget(pictures_);
    auto* panel = new QLabel(page);
    panel->setObjectName(qs("pnPanel" + std::to_string(type) + "_" + std::to_string(block)));
    panel->setGeometry(0, 0, pic.width, pic.height);
    panel->setPixmap(
        panelPixmap(folder, pic.file, "GotoVRI - Error changing image ", devicePixelRatioF()));
    for (const PanelControl& c : pic.controls) {
        auto* h = new Hotspot(this, type, c, folder, panel);
        // A control meant for another type is built hidden; adaptToPanelType shows or hides it
        // again on a type change.
        if (c.onlyType && c.onlyType != type)
            h->setVisible(false);
        hotspots_[type].push_back(h);
        if (c.pull) {
            // The pull button lights with the knob's pull line; it is no hotspot of its own.
            auto* pull = new QLabel(panel);
            pull->setObjectName(qs("shp" + blockWord(type, c.block) + "_" + c.name + "_pull"));
            pull->setGeometry(c.pull->x, c.pull->y, c.pull->w, c.pull->h);
            pull->setScaledContents(true);
            pull->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    for (const auto& j : pic.jumps) {
        auto* b = new PictureButton(qs(j.picture), folder, panel, true);
        b->setMcpType(type);
        b->setObjectName(qs("btnJump" + std::to_string(type) + "_" + std::to_string(block) + "_" +
                            std::to_string(j.block)));
        b->setGeometry(j.rect.x, j.rect.y, j.rect.w, j.rect.h);
        // The button drew itself under the first type's picture name; only a type that names
        // another picture needs it read.
        if (blockPictureName(j.picture, type) != j.picture)
            b->apply(LookOp::Inactive);
        const int target = j.block;
        connect(b, &PictureButton::clicked, this, [this, target] { showBlock(target); });
        // The filter records the jump buttons the mouse enters or presses; showBlock resets only
        // those.
        b->installEventFilter(this);
        jumps_[type].push_back(b);
    }
    return page;
}

// Widgets are made inside their parent from the start: moving a built tree under another
// parent walks all of it again.
QWidget* McpPage::buildBlock(Family f, int block, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* stack = new QStackedWidget(w);
    for (int m = 1; m <= 3; ++m) {
        auto* page = new QWidget(stack);
        auto* pv = new QVBoxLayout(page);
        pv->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(page);
    }
    // The mode-3 page starts enabled or disabled from the config at build time; setMode3Enabled
    // keeps it current afterwards.
    stack->widget(2)->setEnabled(vriConfig().block(f, block).mode3Enabled);
    families_[size_t(f)]->modeStacks[size_t(block - 1)] = stack;
    v->addWidget(stack);
    if (block == kUser)
        v->addWidget(buildRadios(f, w)); // the RADIOS lines come with the USER block's
    v->addStretch();
    return w;
}

void McpPage::buildModePage(Family f, int block, int mode) {
    FamilyWidgets& fw = *families_[size_t(f)];
    const int type = f == Family::Airbus ? 3 : 2;
    QWidget* page = fw.modeStacks[size_t(block - 1)]->widget(mode - 1);
    // Relies on buildBlock having given every mode page a QVBoxLayout.
    auto* v = static_cast<QVBoxLayout*>(page->layout());
    auto* modeBox =
        new QGroupBox(QString(" %1 Mode %2 ").arg(modeGroupWord(block)).arg(mode), page);
    auto* h = new QHBoxLayout(modeBox);
    h->addWidget(new QLabel("Ident:", modeBox));
    auto* ident = new QLineEdit(modeBox);
    ident->setMaxLength(4);
    ident->setFixedWidth(60);
    ident->setObjectName(qs("edt" + blockWord(type, block) + std::to_string(mode) + "_Ident"));
    // Starts from the config, because an ident loaded or edited before this page was built lives
    // only there.
    ident->setText(qs(vriConfig().ident(f, block, mode)));
    connect(ident, &QLineEdit::textEdited, this, [this, f, block, mode](const QString& t) {
        VriConfig& cfg = vriConfig();
        cfg.ident(f, block, mode) = t.toStdString();
        if (!cfg.loading)
            markChanged(PanelBlock{block, mode});
    });
    fw.idents[size_t(block - 1)][size_t(mode - 1)] = ident;
    h->addWidget(ident);
    auto* presets = new PresetGroup(block, mode, modeBox);
    presets->setObjectName(qs("gbPresets" + blockWord(type, block) + std::to_string(mode)));
    // Registering with the family's PresetGroups lets markModified and setActive reach this group
    // by block and mode.
    fw.presets->add(presets);
    h->addWidget(presets, 1);
    v->addWidget(modeBox);
    auto* host = new QVBoxLayout;
    host->setContentsMargins(0, 0, 0, 0);
    // Only the host is kept; ensureLines adds the lines into it and then nulls it.
    fw.linesHost[size_t(block - 1)][size_t(mode - 1)] = host;
    v->addLayout(host);
}

QWidget* McpPage::buildGroups(Family f, int type, int block, int mode, QWidget* parent) {
    FamilyWidgets& fw = *families_[size_t(f)];
    auto* w = new QWidget(parent);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<std::pair<QGroupBox*, int>> boxes;
    for (const LineGroup& g : lineGroups(type, block, mode)) {
        auto* box = new QGroupBox(qs(g.caption), w);
        auto* form = new QGridLayout(box);
        form->setContentsMargins(6, 4, 6, 4);
        form->setVerticalSpacing(1);
        int row = 0;
        for (const SlotLine& line : g.lines) {
            auto* caption = new QLabel(qs(line.caption), box);
            auto* l = new SlotLineLabel(this, f, mode, line, box);
            l->caption = caption;
            form->addWidget(caption, row, 0);
            form->addWidget(l, row, 1);
            ++row;
            fw.lineAt[{block, block == kRadios ? 1 : mode, line.slot}] = l;
            fw.all.push_back(l);
            addLine(l);
        }
        form->setColumnStretch(1, 1);
        // The USER block's mode-switcher box also gets an Unlock box and a note, so it counts 4
        // extra lines in the flow heights.
        if (block == kUser && g.caption == " Mode switchers ") {
            auto* unlock = new QCheckBox("Unlock", box);
            unlock->setObjectName(qs("cbUnlock" + blockWord(type, block) + std::to_string(mode)));
            // The box toggles locked_ for the switcher lines of all three modes, not just this
            // mode's.
            connect(unlock, &QCheckBox::clicked, this, [this] { setSwitchersLocked(!locked_); });
            fw.unlock[size_t(mode - 1)] = unlock;
            form->addWidget(unlock, row++, 0, 1, 2);
            auto* note = new QLabel("Joystick buttons can be set to switch the panel's modes; "
                                    "these assignments are otherwise best left as they are.",
                                    box);
            note->setWordWrap(true);
            note->setStyleSheet("color: #6b7680; font-size: 10px");
            form->addWidget(note, row++, 0, 1, 2);
            boxes.push_back({box, int(g.lines.size()) + 4});
            // Skips the plain push below, because this box is already added with its extra height.
            continue;
        }
        if (block == kRadios && g.caption == "DME/CRS knob ") {
            // Starts hidden; ensureLines and adaptToPanelType show it only on type 1.
            fw.dmeNotice = new QLabel("Not available\non MCP1", box);
            fw.dmeNotice->setObjectName("lbDmeNotice");
            fw.dmeNotice->setStyleSheet("color: #b03030");
            fw.dmeNotice->setVisible(false);
            form->addWidget(fw.dmeNotice, row++, 0, 1, 2);
        }
        boxes.push_back({box, int(g.lines.size())});
    }
    flow(grid, boxes);
    return w;
}

QWidget* McpPage::buildRadios(Family f, QWidget* parent) {
    FamilyWidgets& fw = *families_[size_t(f)];
    const int type = f == Family::Airbus ? 3 : 2;
    auto* w = new QGroupBox(" RADIOS ", parent);
    auto* v = new QVBoxLayout(w);
    auto* top = new QHBoxLayout;
    // RADIOS has one preset group, registered as kRadios mode 1.
    auto* presets = new PresetGroup(kRadios, 1, w);
    presets->setTitle(" Radios ");
    presets->setObjectName(qs("gbPresets" + blockWord(type, kRadios)));
    fw.presets->add(presets);
    top->addWidget(presets, 1);
    auto* note = new QLabel("These assignments extend the radios unit's built-in behaviour: its "
                            "default actions run anyway.",
                            w);
    note->setWordWrap(true);
    note->setStyleSheet("color: #6b7680; font-size: 10px");
    top->addWidget(note, 1);
    v->addLayout(top);
    auto* host = new QVBoxLayout;
    host->setContentsMargins(0, 0, 0, 0);
    // RADIOS lines wait in the host of block kRadios, mode 1; selectMode fills it when USER is
    // shown.
    fw.linesHost[size_t(kRadios - 1)][0] = host;
    v->addLayout(host);
    return w;
}

void McpPage::ensureLines(int block, int mode) {
    FamilyWidgets& fw = fam();
    QVBoxLayout*& host = fw.linesHost[size_t(block - 1)][size_t(mode - 1)];
    // A null host means the lines are already built or the mode page is not, so there is nothing
    // to do.
    if (!host)
        return;
    // This size mark limits the adapting and repainting below to the lines built by this call.
    const size_t before = fw.all.size();
    host->addWidget(buildGroups(fw.family, type_, block, mode, host->parentWidget()));
    // Nulling the host is what marks these lines as built, so a second call builds nothing.
    host = nullptr;
    for (size_t i = before; i < fw.all.size(); ++i)
        adaptLine(fw.all[i]);
    // New switcher lines take the current lock state, and the Unlock box is set to match it.
    setSwitchersLocked(locked_);
    if (fw.dmeNotice)
        fw.dmeNotice->setVisible(type_ == 1);
    for (size_t i = before; i < fw.all.size(); ++i)
        repaintLine(fw.all[i]);
}

bool McpPage::eventFilter(QObject* watched, QEvent* e) {
    // Only PictureButtons are recorded; the event is still passed on to the base class.
    if (e->type() == QEvent::Enter || e->type() == QEvent::MouseButtonPress)
        if (auto* jump = qobject_cast<PictureButton*>(watched))
            touchedJumps_.insert(jump);
    return PanelPage::eventFilter(watched, e);
}

// Slots and hotspots ----------------------------------------------------------------------------

Slot& McpPage::slotOf(const SlotLineLabel& l) {
    return vriConfig().slot(l.family, l.line.block, l.mode, l.line.slot);
}

SlotLineLabel* McpPage::lineOf(Hotspot* h, size_t slot) {
    const int b = h->control.block;
    // RADIOS lines always use mode 1; other blocks use their current mode. A line whose mode is
    // not built yet gives null.
    const int m = b == kRadios ? 1 : modes_[size_t(b - 1)];
    auto it = fam().lineAt.find({b, m, slot});
    return it == fam().lineAt.end() ? nullptr : it->second;
}

Hotspot* McpPage::hotspotOf(SlotLineLabel* l) {
    // A line of a family other than the current type's has no hotspot on the shown pictures.
    if (l->family != familyOf(type_))
        return nullptr;
    auto it = hotspots_.find(type_);
    if (it == hotspots_.end())
        return nullptr;
    for (Hotspot* h : it->second)
        if (h->control.block == l->line.block && !h->isHidden() &&
            std::find(h->control.slotIndexes.begin(), h->control.slotIndexes.end(), l->line.slot) !=
                h->control.slotIndexes.end())
            return h;
    return nullptr;
}

bool McpPage::hotspotActive(Hotspot* h) {
    // RADIOS follows the USER block's mode. A hotspot is inactive only when its block shows mode 3
    // while mode 3 is disabled.
    const int b = h->control.block == kRadios ? kUser : h->control.block;
    return !(modes_[size_t(b - 1)] == 3 && !vriConfig().block(familyOf(type_), b).mode3Enabled);
}

// Blocks, modes, lock ---------------------------------------------------------------------------

void McpPage::showBlock(int block) {
    // A block outside 1..3, or a family not built yet, leaves the page unchanged.
    if (block < 1 || block > 3 || !families_[size_t(familyOf(type_))])
        return;
    block_ = block;
    for (int b = 1; b <= 3; ++b) {
        tabs_[size_t(b - 1)]->setVisible(b == block);
        mode3_[size_t(b - 1)]->setVisible(b == block);
    }
    ensurePicture(type_, block);
    pictures_->setCurrentIndex(pictureIndex_[{type_, block}]);
    ensureBlock(block);
    blocks_->setCurrentIndex(fam().blockIndex[size_t(block - 1)]);
    // A block opens at its top, its ident and preset row in view.
    if (auto* scroll = qobject_cast<QScrollArea*>(blocks_->currentWidget()))
        scroll->verticalScrollBar()->setValue(0);
    // Only a jump the mouse reached can show another look than its resting one; resetting just
    // those spares reading the pictures again on every switch and entry.
    for (PictureButton* j : std::exchange(touchedJumps_, {}))
        j->apply(LookOp::Inactive);
    // Selecting the tab's mode again also builds that mode's page and lines when first shown.
    selectMode(tabs_[size_t(block - 1)]->currentIndex() + 1);
}

void McpPage::selectMode(int mode) {
    const size_t b = size_t(block_ - 1);
    // Mode 3 with its box unchecked falls back to the block's current mode, or to 1 when that is
    // 3. Example: modes_[b] = 2 stays 2, while modes_[b] = 3 gives 1.
    if (mode == 3 && !mode3_[b]->isChecked())
        mode = modes_[b] == 3 ? 1 : modes_[b];
    modes_[b] = mode;
    // The config's currentMode follows the mode just selected on the visible block.
    vriConfig().currentMode = mode;
    {
        // Blocked so that setting the tab does not call selectMode again through currentChanged.
        const QSignalBlocker blocker(tabs_[b]);
        tabs_[b]->setCurrentIndex(mode - 1);
    }
    if (families_[size_t(familyOf(type_))]) {
        ensureMode(block_, mode);
        // The USER block shows the RADIOS lines below its modes, so they are built along with it.
        if (block_ == kUser)
            ensureLines(kRadios, 1);
        fam().modeStacks[b]->setCurrentIndex(mode - 1);
    }
}

void McpPage::setMode3Enabled(int block, bool on) {
    VriConfig& cfg = vriConfig();
    const Family f = familyOf(type_);
    if (!isPanelType(type_) || !families_[size_t(f)])
        return;
    const size_t b = size_t(block - 1);
    // Taken before the write; it decides the mode jump and the change mark below.
    const bool changed = cfg.block(f, block).mode3Enabled != on;
    cfg.block(f, block).mode3Enabled = on;
    {
        const QSignalBlocker blocker(mode3_[b]);
        mode3_[b]->setChecked(on);
    }
    {
        // The tab bar would move off a disabled tab by itself; the page decides the mode.
        const QSignalBlocker blocker(tabs_[b]);
        tabs_[b]->setTabEnabled(2, on);
    }
    if (QStackedWidget* stack = fam().modeStacks[b])
        stack->widget(2)->setEnabled(on);
    if (PresetGroups* p = presets())
        p->setActive(block, 3, on);
    // Only a real switch-on of the visible block, outside loads and page-wide operations, jumps to
    // mode 3.
    if (on && !cfg.pageWideOperation && !cfg.loading && changed && block == block_)
        selectMode(3);
    // Turning mode 3 off while a block is on it: the visible block goes to mode 1 through
    // selectMode, and a hidden one just records 1.
    if (!on && modes_[b] == 3 && block == block_)
        selectMode(1);
    else if (!on && modes_[b] == 3)
        modes_[b] = 1;
    // Every block's switch is saved with the file, so every block's change counts.
    if (changed && !cfg.loading)
        markChanged(PanelBlock{block, 3});
}

void McpPage::setSwitchersLocked(bool locked) {
    // locked_ is stored even when the family is not built yet, so ensureLines can apply it later.
    locked_ = locked;
    if (!families_[size_t(familyOf(type_))])
        return;
    FamilyWidgets& fw = fam();
    for (int m = 1; m <= 3; ++m) {
        // Switcher lines that are not built yet are simply not found.
        for (size_t s : switcherSlots(fw.family)) {
            auto it = fw.lineAt.find({kUser, m, s});
            if (it != fw.lineAt.end())
                it->second->setLocked(locked);
        }
        if (QCheckBox* box = fw.unlock[size_t(m - 1)]) {
            const QSignalBlocker blocker(box);
            // The Unlock box shows the opposite of locked; signals are blocked so it does not fire
            // its toggle.
            box->setChecked(!locked);
        }
    }
}

void McpPage::recomputeLockAfterLoad() {
    const Family f = familyOf(type_);
    std::array<std::string, 3> values;
    const auto s = switcherSlots(f);
    for (size_t i = 0; i < 3; ++i)
        values[i] = vriConfig().slot(f, kUser, 1, s[i]).value;
    setSwitchersLocked(vri::switchersLocked(f, values));
}

void McpPage::recomputeSwitcherLock(int mode) {
    const Family f = familyOf(type_);
    std::array<std::string, 3> values;
    const auto s = switcherSlots(f);
    for (size_t i = 0; i < 3; ++i)
        values[i] = vriConfig().slot(f, kUser, mode, s[i]).value;
    // After a preset, the lock is decided from the given mode's switcher values, with the preset
    // named as the source.
    setSwitchersLocked(vri::switchersLocked(f, values, LockSource::Preset, mode));
}

// Type, slots, changes --------------------------------------------------------------------------

void McpPage::adaptLine(SlotLineLabel* l) {
    const SlotDef& d = blockSlots(l->family, l->line.block)[l->line.slot];
    const bool on = d.onType(type_);
    l->setEnabled(on);
    l->caption->setEnabled(on);
    // On the Boeing MCP the HDGSEL line is captioned "SEL:" for type 2 and "HDGSEL:" otherwise.
    if (l->family == Family::Boeing && l->line.block == kMcp && d.placeholder == "{HDGSEL}")
        l->caption->setText(type_ == 2 ? "SEL:" : "HDGSEL:");
}

void McpPage::adaptToPanelType(bool repaint) {
    if (!isPanelType(type_))
        return;
    VriConfig& cfg = vriConfig();
    // The config marks what this type lacks first; the loops below then turn the "n/a" slots this
    // type does have into "empty".
    cfg.markUnavailable(type_);
    FamilyWidgets& fw = fam();
    // Slots of a type shown for the first time: what it lacks is "n/a", the rest "empty".
    const auto& b = blockSlots(fw.family, kRadios);
    // RADIOS has only mode 1, so it is handled apart from the three blocks.
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].onType(type_) && cfg.slot(fw.family, kRadios, 1, i).value == "n/a")
            cfg.slot(fw.family, kRadios, 1, i).value = "empty";
    for (int blk = 1; blk <= 3; ++blk) {
        const auto& defs = blockSlots(fw.family, blk);
        for (int m = 1; m <= 3; ++m)
            for (size_t i = 0; i < defs.size(); ++i)
                if (defs[i].onType(type_) && cfg.slot(fw.family, blk, m, i).value == "n/a")
                    cfg.slot(fw.family, blk, m, i).value = "empty";
    }
    for (SlotLineLabel* l : fw.all)
        adaptLine(l);
    if (fw.dmeNotice)
        fw.dmeNotice->setVisible(type_ == 1);
    // Each hotspot of the current type is shown unless its control is limited to another type.
    for (Hotspot* h : hotspots_[type_])
        h->setVisible(!h->control.onlyType || h->control.onlyType == type_);
    for (PictureButton* j : jumps_[type_])
        j->setMcpType(type_);
    setSwitchersLocked(locked_);
    if (repaint)
        repaintLines();
}

void McpPage::refreshSlots() {
    if (!families_[size_t(familyOf(type_))])
        return;
    VriConfig& cfg = vriConfig();
    FamilyWidgets& fw = fam();
    for (int b = 1; b <= 3; ++b) {
        for (int m = 1; m <= 3; ++m) {
            // Only idents already built are written; the others read the config when they are
            // built.
            if (QLineEdit* e = fw.idents[size_t(b - 1)][size_t(m - 1)]) {
                const QSignalBlocker blocker(e);
                e->setText(qs(cfg.ident(fw.family, b, m)));
            }
        }
        const bool on = cfg.block(fw.family, b).mode3Enabled;
        const bool was = cfg.loading;
        cfg.loading = true; // a switch read from the file marks nothing
        setMode3Enabled(b, on);
        cfg.loading = was;
    }
    repaintLines();
}

void McpPage::markChanged(std::optional<PanelBlock> block) {
    // Without a block, nothing is marked in the preset groups; only the page is marked changed.
    if (block)
        if (PresetGroups* p = presets())
            p->markModified(block->block, block->mode);
    setPanelChanged(true);
}

void McpPage::clearChanges() {
    vriConfig().clearChangeMarks();
    if (PresetGroups* p = presets())
        p->clearModified();
    setPanelChanged(false);
    repaintLines();
}

std::string McpPage::moduleName() const {
    return currentModule().moduleName;
}

void McpPage::loadConfig() {
    VriConfig& cfg = vriConfig();
    cfg.VRIConfigLoad(type_, cfg.paths.mcpFile, false);
    // Outside page-wide operations, a load puts every block back on mode 1 without firing tab
    // signals.
    if (!cfg.pageWideOperation)
        for (int b = 1; b <= 3; ++b) {
            const QSignalBlocker blocker(tabs_[size_t(b - 1)]);
            tabs_[size_t(b - 1)]->setCurrentIndex(0);
            modes_[size_t(b - 1)] = 1;
        }
    refreshSlots();
    // The lock is recomputed from the values just loaded.
    recomputeLockAfterLoad();
}

// Entering, saving, reverting -------------------------------------------------------------------

bool McpPage::enterFromHeader() {
    VriConfig& cfg = vriConfig();
    // The flag spans the list rebuild and GotoVRI, and is cleared whatever the entry returns.
    cfg.pageWideOperation = true;
    type_ = cfg.panelType;
    if (isPanelType(type_)) {
        ensureBuilt(type_);
        // ensureBuilt comes first, so presets() is not null here.
        presets()->rebuildLists(type_);
    }
    const bool entered = GotoVRI();
    cfg.pageWideOperation = false;
    return entered;
}

bool McpPage::GotoVRI() {
    VriConfig& cfg = vriConfig();
    // Refuses entry when the MCP is disabled or the config's panel type is not a panel type.
    if (!cfg.mcpEnabled || !isPanelType(cfg.panelType))
        return false;
    type_ = cfg.panelType;
    ensureBuilt(type_);
    // 1.
    block_ = kEfis;
    modes_ = {1, 1, 1};
    for (QTabBar* t : tabs_) {
        const QSignalBlocker blocker(t);
        t->setCurrentIndex(0);
    }
    cfg.currentMode = 1;
    clearCurrent();
    // The lines are painted once, after the file is in.
    cfg.clearChangeMarks();
    // Adapts without repainting; the lines are painted once, later in the entry.
    adaptToPanelType(false);
    // 2.
    if (currentModule().hasModule()) {
        rebuildActionMenu("GotoVRI");
        cfg.openMcpForAircraft(moduleName(), type_);
        refreshSlots();
        recomputeLockAfterLoad();
    }
    // 3. and 6.
    showBlock(kEfis);
    // 4.
    if (PresetGroups* p = presets())
        p->resetLists();
    // With no module, refreshSlots did not run, so the lines are painted here.
    if (!currentModule().hasModule())
        repaintLines();
    // Cleared once more at the end, so nothing done during entry leaves a mark.
    cfg.clearChangeMarks();
    if (PresetGroups* p = presets())
        p->clearModified();
    setPanelChanged(false);
    setFocus();
    return true;
}

void McpPage::reloadPanelAssignments(MenuPage page) {
    // Skipped while entering, for another page's menu, or when the page has no panel type.
    if (entering_ || page != MenuPage::Mcp || !isPanelType(type_))
        return;
    VriConfig& cfg = vriConfig();
    cfg.setAircraftPaths(moduleName(), type_);
    loadConfig();
}

// Saves the page's type itself (with backup) before converting, so unsaved edits reach the
// other types' files too. True when the page's own file was written.
static bool propagateSave(int type) {
    bool saved = false;
    // Each message from the conversion is shown as an information dialog; saved receives whether
    // the page's own file was written.
    vri::propagate(
        vriConfig(), type,
        [](const std::string& t) {
            dialogs().message(DialogKind::Information, "MERVO", t, ButtonOk, ButtonOk);
        },
        &saved);
    return saved;
}

bool McpPage::save(bool ctrl) {
    VriConfig& cfg = vriConfig();
    if (!isPanelType(type_))
        return false;
    // 1.
    cfg.setAircraftPaths(moduleName(), type_);
    cfg.pageWideOperation = true;
    // 2. The Airbus panel has no other type to propagate to: Ctrl+Save saves.
    const bool saved = ctrl && type_ != 3 ? propagateSave(type_) : cfg.VRIConfigSave(type_, true);
    // 3. Only a written file is read back: reading the old one would drop the edits.
    if (saved) {
        // Adapting before the reload turns "n/a" into "empty" and back for the type again before
        // the written file is read.
        adaptToPanelType();
        loadConfig();
    }
    // 4. and 5.
    return finishSave(saved);
}

void McpPage::resetPresetLists() {
    if (PresetGroups* p = presets())
        p->resetLists();
}

bool McpPage::saveAircraftConfig() {
    VriConfig& cfg = vriConfig();
    cfg.setAircraftPaths(moduleName(), type_);
    // A failed write returns before the reload and clearing, so the edits remain in memory and
    // stay marked.
    if (!cfg.VRIConfigSave(type_, true))
        return false;
    loadConfig();
    clearChanges();
    askFrameworkToReload();
    return true;
}

} // namespace mervo::vri
