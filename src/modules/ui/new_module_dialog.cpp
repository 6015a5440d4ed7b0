/*
 * Creates, renames, edits and deletes aircraft module definitions in one modal dialog with two
 * modes. openCreate and openEdit each run a prepare step with settingUp_ set, so the textChanged
 * handlers stay quiet while fields are filled; they then refilter once and run exec. Every edit of
 * the name, pattern or source choice ends in runCheck, which passes the fields to runCreateCheck,
 * paints the blocking fields and enables the action buttons from the result. The aircraft pool
 * comes from the replaceable sources_ function. In edit mode, pattern changes are tracked in
 * patternChanged_ and, after a question, saved to the ident file before an edit action or when the
 * dialog hides.
 */
#include "modules/ui/new_module_dialog.h"

#include "editor/ui/editor_window.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "modules/module_dialog_rules.h"
#include "modules/module_files.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"
#include "util/dialogs.h"
#include "util/text.h"
#include "util/ui/dialog_placement.h"
#include "util/ui/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

namespace mervo {
namespace fs = std::filesystem;

namespace {

std::string trimmed(const QLineEdit* e) {
    return text::trim(e->text().toStdString());
}

QLabel* note(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setStyleSheet("color: #5a6470; font-size: 11px;");
    return l;
}

QPushButton* button(const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    // Not auto-default, so Enter triggers only Create, the one default button.
    b->setAutoDefault(false);
    return b;
}

AircraftPoolSources linkSources() {
    AircraftPoolSources s;
    s.aircraftPath = currentModule().aircraftPath;
    std::error_code ec;
    // On failure the error code is set and the working folder is left empty rather than throwing.
    s.workingFolder = fs::current_path(ec);
    s.simFolder = linkState().simFolder;
    s.versionText = linkState().simBuildText;
    s.settingsRoots = addonSettingsRoots();
    return s;
}

void openInEditorWindow(const std::string& file) {
    EditorWindow* editor = appWindows().editor;
    if (!editor)
        return;
    editor->openFile(qs(file));
    editor->show();
    editor->raise();
    editor->activateWindow();
}

} // namespace

NewModuleDialog::NewModuleDialog(QWidget* parent)
    : QDialog(parent), sources_(linkSources), openInEditor_(openInEditorWindow) {
    setObjectName("frmNewModule");
    setWindowTitle("Add New Aircraft Module");
    setModal(true);
    setMinimumWidth(460);
    // Its questions and warnings come up left of and above its centre.
    setDialogPlacement(this, QPoint(-200, -100));
    auto* v = new QVBoxLayout(this);

    auto* nameLabel = new QLabel("Module name:");
    nameLabel->setObjectName("lbModuleName");
    v->addWidget(nameLabel);
    edtName_ = new QLineEdit;
    edtName_->setObjectName("edtModuleName");
    v->addWidget(edtName_);
    v->addWidget(note("This is how new module will be listed in the drop list on the top of "
                      "MERVO's window",
                      "lbModuleNameNote"));

    auto* patternLabel = new QLabel("Aircraft search string:");
    patternLabel->setObjectName("lbSearchString");
    v->addWidget(patternLabel);
    edtPattern_ = new QLineEdit;
    edtPattern_->setObjectName("edtSearchString");
    v->addWidget(edtPattern_);
    v->addWidget(note("Enter the short string to exclusively detect aircraft folders you need",
                      "lbSearchStringNote"));
    lbPatternNote_ = new QLabel(kPatternAsciiNote);
    lbPatternNote_->setObjectName("lbPatternNote");
    lbPatternNote_->setStyleSheet("color: #b01818;");
    // Shown by runCheck only while the pattern holds characters that isAsciiPattern rejects.
    lbPatternNote_->setVisible(false);
    v->addWidget(lbPatternNote_);

    lbxFolders_ = new QListWidget;
    lbxFolders_->setObjectName("lbxAircraftFolders");
    lbxFolders_->setMinimumHeight(160);
    v->addWidget(lbxFolders_);

    auto* source = new QGridLayout;
    rbTemplate_ = new QRadioButton("Create from template:");
    rbTemplate_->setObjectName("rbTemplate");
    rbTemplate_->setChecked(true);
    rbExisting_ = new QRadioButton("Copy from existing:");
    rbExisting_->setObjectName("rbExisting");
    cbbExisting_ = new QComboBox;
    cbbExisting_->setObjectName("cbbExisting");
    cbbExisting_->setEnabled(false);
    source->addWidget(rbTemplate_, 0, 0);
    source->addWidget(rbExisting_, 1, 0);
    source->addWidget(cbbExisting_, 1, 1);
    v->addLayout(source);

    lbError_ = new QLabel(kFolderExistsText);
    lbError_->setObjectName("lbError");
    lbError_->setStyleSheet("color: #b01818; font-weight: bold;");
    lbError_->setVisible(false);
    v->addWidget(lbError_);

    auto* buttons = new QHBoxLayout;
    btnCreate_ = button("Create", "btnCreate");
    btnCreate_->setDefault(true);
    btnCancel_ = button("Cancel", "btnCancel");
    btnDelete_ = button("Delete", "btnDelete");
    btnEditUser_ = button("Edit User", "btnEditUser");
    btnEditReadme_ = button("Edit Readme", "btnEditReadme");
    btnVriTemplates_ = button("Delete Old VRI Templates", "btnDeleteVriTemplates");
    for (auto* b : {btnCreate_, btnCancel_, btnDelete_, btnEditUser_, btnEditReadme_})
        buttons->addWidget(b);
    v->addLayout(buttons);
    v->addWidget(btnVriTemplates_);

    connect(edtName_, &QLineEdit::textChanged, this, &NewModuleDialog::nameEdited);
    connect(edtPattern_, &QLineEdit::textChanged, this, [this] { patternEdited(); });
    connect(lbxFolders_, &QListWidget::itemClicked, this, &NewModuleDialog::folderClicked);
    connect(rbExisting_, &QRadioButton::toggled, this, [this](bool on) {
        // In edit mode the combo stays disabled whatever the radio buttons say.
        cbbExisting_->setEnabled(on && !editMode_);
        runCheck();
    });
    connect(cbbExisting_, &QComboBox::currentIndexChanged, this, [this] { runCheck(); });
    connect(btnCreate_, &QPushButton::clicked, this, &NewModuleDialog::createClicked);
    connect(btnCancel_, &QPushButton::clicked, this, &NewModuleDialog::reject);
    connect(btnDelete_, &QPushButton::clicked, this, &NewModuleDialog::deleteClicked);
    connect(btnEditUser_, &QPushButton::clicked, this, &NewModuleDialog::editUser);
    connect(btnEditReadme_, &QPushButton::clicked, this, &NewModuleDialog::editReadme);
    // The flag keeps showEvent from showing the button again after the templates are deleted.
    connect(btnVriTemplates_, &QPushButton::clicked, this, [this] {
        deleteOldVriTemplates(programFolders());
        vriTemplatesDeleted_ = true;
        btnVriTemplates_->setVisible(false);
    });
}

void NewModuleDialog::setPoolSources(std::function<AircraftPoolSources()> sources) {
    sources_ = std::move(sources);
}

void NewModuleDialog::setOpenInEditor(std::function<void(const std::string&)> open) {
    openInEditor_ = std::move(open);
}

std::string NewModuleDialog::moduleName() const {
    return trimmed(edtName_);
}

void NewModuleDialog::prepareCreate(const std::vector<std::string>& selectorEntries) {
    // settingUp_ makes runCheck and patternEdited return at once. Clearing and filling the fields
    // below therefore neither checks half-set input nor marks the pattern as changed.
    settingUp_ = true;
    editMode_ = false;
    created_ = false;
    module_.clear();
    setWindowTitle("New aircraft module");
    edtName_->clear();
    edtPattern_->clear();
    cbbExisting_->clear();
    for (const auto& e : selectorEntries)
        cbbExisting_->addItem(qs(e));
    // A lone placeholder keeps index 0 present, which createFromDialog treats as no source chosen.
    if (cbbExisting_->count() == 0)
        cbbExisting_->addItem(kSelectorPlaceholder);
    cbbExisting_->setCurrentIndex(0);
    rbTemplate_->setChecked(true);
    rbTemplate_->setEnabled(true);
    rbExisting_->setEnabled(true);
    // Open for a look at first; choosing between the radio buttons then decides.
    cbbExisting_->setEnabled(true);
    btnDelete_->setEnabled(false);
    btnCreate_->setText("Create");
    // Each create opening scans the aircraft again through sources_.
    gatherPool();
    settingUp_ = false;
    // One filter and one check, once every field is set.
    refilter();
}

void NewModuleDialog::prepareEdit(const std::string& module, const std::string& pattern) {
    settingUp_ = true;
    editMode_ = true;
    created_ = false;
    module_ = module;
    setWindowTitle("Edit aircraft module");
    edtName_->setText(qs(module));
    edtName_->setEnabled(true);
    edtPattern_->setText(qs(pattern));
    rbTemplate_->setEnabled(false);
    rbExisting_->setEnabled(false);
    cbbExisting_->setEnabled(false);
    btnDelete_->setEnabled(true);
    btnCreate_->setText("Edit Actions");
    // Edit mode filters whatever the last create-mode opening gathered; before any such
    // opening there is nothing to filter and the module could not be edited at all.
    if (!poolGathered_)
        gatherPool();
    settingUp_ = false;
    refilter();
}

int NewModuleDialog::openCreate(const std::vector<std::string>& selectorEntries) {
    prepareCreate(selectorEntries);
    return exec();
}

int NewModuleDialog::openEdit(const std::string& module, const std::string& pattern) {
    prepareEdit(module, pattern);
    return exec();
}

// sources_ must hold a callable; the constructor sets one.
void NewModuleDialog::gatherPool() {
    pool_ = gatherAircraftPool(sources_());
    poolGathered_ = true;
}

void NewModuleDialog::refilter() {
    lbxFolders_->clear();
    // The list always mirrors the pool filtered by the current pattern, and the check after it
    // needs the new list count.
    for (const auto& name : filterAircraftPool(pool_, edtPattern_->text().toStdString()))
        lbxFolders_->addItem(qs(name));
    runCheck();
}

void NewModuleDialog::paint(QWidget* w, bool blocks) {
    w->setStyleSheet(blocks ? QString("background-color: rgb(255, 223, 224);")
                            : QString("background-color: white;"));
    // The property records the state next to the colour, so it can be read without parsing the
    // style sheet.
    w->setProperty("blocking", blocks);
}

void NewModuleDialog::runCheck() {
    if (settingUp_)
        return;
    CreateCheckInput in;
    in.editMode = editMode_;
    in.name = edtName_->text().toStdString();
    in.pattern = edtPattern_->text().toStdString();
    in.listCount = static_cast<size_t>(lbxFolders_->count());
    in.copyFromExisting = rbExisting_->isChecked();
    in.existingIndex = cbbExisting_->currentIndex();
    const CreateCheck c = runCreateCheck(programFolders(), in);
    paint(edtName_, c.nameBlocks);
    paint(edtPattern_, c.patternBlocks);
    paint(lbxFolders_, c.listBlocks);
    paint(cbbExisting_, c.existingBlocks);
    lbError_->setVisible(c.folderExists);
    lbPatternNote_->setVisible(!isAsciiPattern(in.pattern));
    // Create, Edit User and Edit Readme share one enabled state.
    const bool ok = c.canCreate();
    btnCreate_->setEnabled(ok);
    btnEditUser_->setEnabled(ok);
    btnEditReadme_->setEnabled(ok);
}

void NewModuleDialog::nameEdited(const QString& typed) {
    // Characters that dropIllegalNameChars removes are stripped as they are typed, and the cursor
    // moves to the end of the cleaned text.
    const QString clean = qs(dropIllegalNameChars(typed.toStdString()));
    if (clean != typed) {
        // The blocker keeps the corrected setText from re-entering this handler.
        const QSignalBlocker block(edtName_);
        edtName_->setText(clean);
        edtName_->setCursorPosition(clean.size());
    }
    runCheck();
}

void NewModuleDialog::patternEdited() {
    if (settingUp_)
        return;
    // Only edits made outside the prepare step reach here, so the flag means the pattern changed
    // during this showing.
    patternChanged_ = true;
    refilter();
}

void NewModuleDialog::folderClicked(QListWidgetItem* item) {
    if (!item)
        return;
    // A click fills the name only while it is empty. It always puts the folder text in the
    // pattern, which refilters the list to folders matching it.
    if (edtName_->text().isEmpty())
        edtName_->setText(item->text());
    edtPattern_->setText(item->text());
}

void NewModuleDialog::reject() {
    // Cleared before hiding, so a cancelled dialog does not ask to save the pattern.
    patternChanged_ = false;
    QDialog::reject();
}

void NewModuleDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Each showing starts with no pending pattern change; prepareEdit's own setText ran under
    // settingUp_ and was not counted either.
    patternChanged_ = false;
    // Shown only with the developer setting on, and only until the templates are deleted.
    btnVriTemplates_->setVisible(eventLog().settings().developer && !vriTemplatesDeleted_);
    runCheck();
    edtName_->setFocus();
    // Without a window manager a new window is not made active by itself.
    activateWindow();
}

void NewModuleDialog::hideEvent(QHideEvent* e) {
    if (patternChanged_)
        savePatternIfChanged();
    QDialog::hideEvent(e);
    // Emitted once the dialog is hidden and any pattern save is done; the module bar uses it to
    // lock the selector again.
    emit dialogHidden();
}

void NewModuleDialog::savePatternIfChanged() {
    if (!editMode_ || !patternChanged_)
        return;
    // Cleared before asking, so each change is asked about once; a later call from hideEvent after
    // an edit action does nothing.
    patternChanged_ = false;
    if (dialogs().message(DialogKind::Confirmation, "MERVO", kPatternChangedQuestion,
                          ButtonOk | ButtonCancel, ButtonOk) != ButtonOk)
        return;
    // Nothing is written for a module name that isValidModuleName rejects.
    if (!isValidModuleName(module_))
        return;
    const ModulePaths p = modulePaths(programFolders(), module_);
    std::error_code ec;
    // The ident file is written only into an existing module folder; a missing folder or a failed
    // write is logged.
    if (!fs::is_directory(p.folder, ec) || !writeIdentFile(p.ident, trimmed(edtPattern_)))
        _log("Module dialog - Error saving " + text::pathToUtf8(p.ident), logcat::Error);
}

void NewModuleDialog::openIfExists(const std::string& file) {
    std::error_code ec;
    // Only an existing regular file is opened, and only when an opener is set.
    if (fs::is_regular_file(text::utf8ToPath(file), ec) && openInEditor_)
        openInEditor_(file);
}

void NewModuleDialog::createClicked() {
    if (editMode_)
        editActions();
    else
        createFromDialog();
}

void NewModuleDialog::createFromDialog() {
    const std::string name = trimmed(edtName_);
    // A placeholder name creates nothing and keeps the dialog open.
    if (isPlaceholderName(name))
        return;
    std::string copyFrom;
    if (rbExisting_->isChecked()) {
        // Index 0 is the placeholder entry, so copying needs a real module chosen.
        if (cbbExisting_->currentIndex() <= 0)
            return;
        copyFrom = moduleNameFromSelectorText(cbbExisting_->currentText().toStdString());
    }
    const CreateResult r = createModule(programFolders(), name, trimmed(edtPattern_), copyFrom);
    // Any result other than Created leaves the dialog open for correction.
    if (r != CreateResult::Created)
        return;
    // Set before accept, so openNewModuleDialog sees it after exec returns.
    created_ = true;
    accept();
}

void NewModuleDialog::editActions() {
    std::string name = trimmed(edtName_);
    if (isPlaceholderName(name))
        return;
    // Saved under the old name first, so the ident file is written before any rename moves the
    // folder.
    savePatternIfChanged();
    const Folders& f = programFolders();
    // A new name is tried only when valid; an invalid one reaches the return below and the dialog
    // stays open.
    if (name != module_ && isValidModuleName(name)) {
        const RenameResult r = renameModule(f, module_, name);
        if (r.renamed) {
            // Open tabs of the module's files follow, or their next save would fail.
            if (EditorWindow* editor = appWindows().editor) {
                const ModulePaths from = modulePaths(f, module_), to = modulePaths(f, name);
                editor->moveFolder(from.folder, to.folder);
                editor->moveFolder(from.configFolder, to.configFolder);
            }
            module_ = name;
        } else {
            // A failed rename shows the reason and puts the old name back, and the edit goes on
            // under the old module.
            dialogs().message(DialogKind::Warning, "MERVO", r.message, ButtonOk, ButtonOk);
            name = module_;
            edtName_->setText(qs(name));
        }
    }
    if (!isValidModuleName(name))
        return;
    const ModulePaths p = modulePaths(f, name);
    std::error_code ec;
    // An existing ident file is kept; one is written only when missing.
    if (!fs::exists(p.ident, ec))
        writeIdentFile(p.ident, trimmed(edtPattern_));
    openIfExists(text::pathToUtf8(p.actions));
    accept();
}

void NewModuleDialog::editUser() {
    if (editMode_) {
        savePatternIfChanged();
        ensureModuleUserFile(programFolders(), module_);
    }
    // In create mode the file is that of the main window's current module, not the name typed
    // here.
    const std::string module = editMode_ ? module_ : currentModule().moduleName;
    if (!module.empty() && isValidModuleName(module))
        openIfExists(text::pathToUtf8(modulePaths(programFolders(), module).user));
    // The dialog closes whether or not a file opened.
    accept();
}

void NewModuleDialog::editReadme() {
    // In create mode the click does nothing and the dialog stays open.
    if (!editMode_)
        return;
    savePatternIfChanged();
    if (isValidModuleName(module_))
        openIfExists(text::pathToUtf8(modulePaths(programFolders(), module_).readme));
    accept();
}

void NewModuleDialog::deleteClicked() {
    if (!editMode_)
        return;
    if (dialogs().message(DialogKind::Confirmation, "MERVO", kDeleteModuleQuestion,
                          ButtonOk | ButtonCancel, ButtonCancel) != ButtonOk)
        return;
    // Cleared so the hide after done does not offer to save a pattern into the deleted module.
    patternChanged_ = false;
    deleteModule(programFolders(), module_);
    // Abort makes openEditModuleDialog fall back to the placeholder entry.
    done(Abort);
}

} // namespace mervo
