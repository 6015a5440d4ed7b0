/*
 * Builds the VRI setup page. One group holds the MCP and CDU enable boxes, panel type, COM ports
 * and delay, each with a help line that turns bold while the mouse is over its control; a second
 * group reports the FSUIPC and simulator check. inForce_ holds the settings last loaded or saved,
 * and the red captions and Save mark the controls that differ from or were changed against it.
 * Saving writes the file, pushes the values into the VRI configuration, sends the delay to the
 * simulator when a device is enabled and reads the file back. A successful load ends in runCheck,
 * which fills the status group and the summary.
 */
#include "vri/ui/vri_setup_page.h"

#include "link/sim_link.h"
#include "settings/ini_store.h"
#include "settings/settings_stores.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/dialogs.h"
#include "vri/ui/vri_summary.h"
#include "vri/vri_config.h"
#include "vri/vri_tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <filesystem>

namespace mervo::vri {
namespace {

// Caption and status colours: normal for unchanged, red for an edit or a problem, green for a
// pass, purple when the check cannot tell, teal for a found section caption.
const char* kNormal = "#434E54";
const char* kRed = "#C00000";
const char* kGreen = "#008000";
const char* kPurple = "#800080";
const char* kTeal = "#008080";

void colour(QLabel* l, const char* c) {
    l->setStyleSheet(QString("color:%1").arg(c));
}
void status(QLabel* l, const QString& text, const char* c) {
    l->setText(text);
    colour(l, c);
}

// Index 0 means no port and index i is COM i, so the stored index is the COM number itself: index
// 3 shows "COM 3" and later "X=COM3".
QComboBox* portList(const char* name) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItem(" --");
    for (int i = 1; i <= kMaxComPort; ++i)
        c->addItem(QString("COM %1").arg(i));
    return c;
}

QLabel* named(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

} // namespace

VriSetupPage::VriSetupPage(QWidget* parent) : QWidget(parent) {
    setObjectName("vriSetupPage");
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(" VRInsight MCP Combo/CDU2 settings ");
    group->setObjectName("gbVriSettings");
    auto* g = new QGridLayout(group);

    cbMcp_ = new QCheckBox("Enabled:");
    cbMcp_->setObjectName("cbMcpEnabled");
    // Right-to-left places the box after its "Enabled:" text.
    cbMcp_->setLayoutDirection(Qt::RightToLeft);
    cbCdu_ = new QCheckBox("Enabled:");
    cbCdu_->setObjectName("cbCduEnabled");
    cbCdu_->setLayoutDirection(Qt::RightToLeft);
    type_ = new QComboBox;
    type_->setObjectName("cbbVriType");
    for (std::string_view t : kTypeTexts)
        type_->addItem(QString::fromUtf8(t.data(), int(t.size())));
    mcpPort_ = portList("cbbMcpPort");
    cduPort_ = portList("cbbCduPort");
    delay_ = new QComboBox;
    delay_->setObjectName("cbbVriDelay");
    // Item i reads i*5+5 seconds: index 0 is 5 and index 5 is 30, the default; saveSettings turns
    // the same index into milliseconds.
    for (int i = 0; i < kDelayCount; ++i)
        delay_->addItem(QString::number(i * 5 + 5));
    delay_->setCurrentIndex(5); // "30"

    lbMcp_ = named("MCP Enabled:", "lbMcpEnabled");
    lbType_ = named("Type:", "lbVriType");
    lbMcpPort_ = named("MCP COM Port:", "lbMcpPort");
    lbDelay_ = named("Delay (sec):", "lbVriDelay");
    lbCdu_ = named("CDU2 Enabled:", "lbCduEnabled");
    lbCduPort_ = named("CDU COM Port:", "lbCduPort");
    const std::array<const char*, 6> helpTexts = {
        "You need to set your MCP Combo Type and COM Port.",
        "Set VRI MCP Combo Type (Original, Boeing or Airbus).",
        "Set MCP COM Port (use VRiSIM.exe).",
        "Set time delay (in secs) for mode change MCP display reset.",
        "You need to set your CDU COM Port.",
        "Set CDU COM Port (use VRiSIM.exe)."};
    const std::array<QLabel*, 6> captions = {lbMcp_,   lbType_, lbMcpPort_,
                                             lbDelay_, lbCdu_,  lbCduPort_};
    const std::array<QWidget*, 6> controls = {cbMcp_, type_, mcpPort_, delay_, cbCdu_, cduPort_};
    // The three arrays share one order, so help_[i] and helped_[i] pair a control with its help
    // line; applyEnableRules relies on it, with 1 to 3 the type, MCP port and delay and 5 the CDU
    // port.
    for (int i = 0; i < 6; ++i) {
        auto* help = new QLabel(helpTexts[size_t(i)]);
        help_ << help;
        helped_ << controls[size_t(i)];
        // Each control's events pass through this page's eventFilter, which bolds the control's
        // help line on hover.
        controls[size_t(i)]->installEventFilter(this);
        colour(captions[size_t(i)], kNormal);
        g->addWidget(captions[size_t(i)], i, 0);
        g->addWidget(controls[size_t(i)], i, 1);
        g->addWidget(help, i, 2);
    }
    restart_ = named("Close the Flight Simulator and MERVO and restart both for \n"
                     "these changes to take effect.",
                     "lbVriRestart");
    g->addWidget(restart_, 6, 0, 1, 3);
    auto* fsuipcNote =
        new QLabel("MERVO needs lines in the FSUIPC settings file (fsuipc6.ini) so that FSUIPC "
                   "recognises the MCP Combo; the COM numbers must match the settings above, "
                   "for example:\n[VRInsight]\n1=COM3\n2=COM4");
    fsuipcNote->setWordWrap(true);
    g->addWidget(fsuipcNote, 7, 0, 1, 3);
    save_ = new QPushButton("Save");
    save_->setObjectName("btnVriSave");
    g->addWidget(save_, 8, 2, Qt::AlignRight);
    v->addWidget(group);

    auto* fs = new QGroupBox("Flt Sim / FSUIPC config ");
    fs->setObjectName("gbFsuipcConfig");
    auto* f = new QGridLayout(fs);
    fsuipcVersion_ = named("", "lbFsuipcVersionStatus");
    simVersion_ = named("", "lbSimVersionStatus");
    iniStatus_ = named("", "lbIniStatus");
    vriCaption_ = named("[VRInsight]", "lbVriSectionCaption");
    vriStatus_ = named("", "lbVriSectionStatus");
    mcpEntry_ = named("1:", "lbMcpEntry");
    mcpEntryStatus_ = named("", "lbMcpEntryStatus");
    cduEntry_ = named("2:", "lbCduEntry");
    cduEntryStatus_ = named("", "lbCduEntryStatus");
    f->addWidget(new QLabel("FSUIPC Version:"), 0, 0);
    f->addWidget(fsuipcVersion_, 0, 1);
    f->addWidget(new QLabel("Flt Sim Version:"), 1, 0);
    f->addWidget(simVersion_, 1, 1);
    f->addWidget(new QLabel("fsuipc6.ini:"), 2, 0);
    f->addWidget(iniStatus_, 2, 1);
    f->addWidget(vriCaption_, 3, 0);
    f->addWidget(vriStatus_, 3, 1);
    f->addWidget(mcpEntry_, 4, 0);
    f->addWidget(mcpEntryStatus_, 4, 1);
    f->addWidget(cduEntry_, 5, 0);
    f->addWidget(cduEntryStatus_, 5, 1);
    makeChanges_ = new QPushButton("Make changes for you?");
    makeChanges_->setObjectName("btnMakeChanges");
    f->addWidget(makeChanges_, 6, 1, Qt::AlignRight);
    v->addWidget(fs);
    v->addStretch();

    // Checkbox toggles recompare with inForce_; the lists use `activated`, which only the user
    // sends, so showSettings can set them without marking an edit.
    connect(cbMcp_, &QCheckBox::toggled, this, [this] { applyEnableRules(); });
    connect(cbCdu_, &QCheckBox::toggled, this, [this] { applyEnableRules(); });
    connect(type_, &QComboBox::activated, this, [this] { edited(lbType_); });
    connect(mcpPort_, &QComboBox::activated, this, [this] { edited(lbMcpPort_); });
    connect(delay_, &QComboBox::activated, this, [this] { edited(lbDelay_); });
    connect(cduPort_, &QComboBox::activated, this, [this] { edited(lbCduPort_); });
    connect(save_, &QPushButton::clicked, this, [this] { saveSettings(); });
    connect(makeChanges_, &QPushButton::clicked, this, [this] { makeChanges(); });
    // Save starts off, and applyEnableRules turns it on only if a checkbox already differs from
    // inForce_.
    save_->setEnabled(false);
    applyEnableRules();
}

// Enter makes the matching help line bold and Leave makes it normal; the event is always passed on
// to the base class.
bool VriSetupPage::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        const auto i = helped_.indexOf(static_cast<QWidget*>(o));
        if (i >= 0) {
            QFont font = help_[i]->font();
            font.setBold(e->type() == QEvent::Enter);
            help_[i]->setFont(font);
        }
    }
    return QWidget::eventFilter(o, e);
}

// The list indices are stored as they are: the port index is the COM number and delayIndex the
// delay item.
VriSettings VriSetupPage::fromControls() const {
    VriSettings s;
    s.mcpEnabled = cbMcp_->isChecked();
    s.type = type_->currentIndex();
    s.mcpPort = mcpPort_->currentIndex();
    s.delayIndex = delay_->currentIndex();
    s.cduEnabled = cbCdu_->isChecked();
    s.cduPort = cduPort_->currentIndex();
    return s;
}

void VriSetupPage::showSettings(const VriSettings& s) {
    // Blocking the checkboxes keeps their toggled handler from running per box; applyEnableRules
    // runs once at the end.
    const QSignalBlocker b1(cbMcp_), b2(cbCdu_);
    cbMcp_->setChecked(s.mcpEnabled);
    cbCdu_->setChecked(s.cduEnabled);
    type_->setCurrentIndex(s.type);
    mcpPort_->setCurrentIndex(s.mcpPort);
    delay_->setCurrentIndex(s.delayIndex);
    cduPort_->setCurrentIndex(s.cduPort);
    applyEnableRules();
}

// Only the two checkboxes are compared with inForce_, and Save is set from those two comparisons
// alone. The MCP box enables the type, MCP port and delay rows; the CDU box enables the CDU port
// row.
void VriSetupPage::applyEnableRules() {
    const bool mcpDiffers = cbMcp_->isChecked() != inForce_.mcpEnabled;
    const bool cduDiffers = cbCdu_->isChecked() != inForce_.cduEnabled;
    colour(lbMcp_, mcpDiffers ? kRed : kNormal);
    colour(lbCdu_, cduDiffers ? kRed : kNormal);
    colour(restart_, mcpDiffers || cduDiffers ? kRed : kNormal);
    save_->setEnabled(mcpDiffers || cduDiffers);
    for (int i : {1, 2, 3}) {
        helped_[i]->setEnabled(cbMcp_->isChecked());
        help_[i]->setEnabled(cbMcp_->isChecked());
    }
    helped_[5]->setEnabled(cbCdu_->isChecked());
    help_[5]->setEnabled(cbCdu_->isChecked());
}

// A list choice turns Save on and reddens its caption and the restart note without comparing with
// inForce_, so choosing the same value again still counts as an edit.
void VriSetupPage::edited(QLabel* caption) {
    save_->setEnabled(true);
    colour(caption, kRed);
    colour(restart_, kRed);
}

// Every caption and the restart note back to normal, help lines unbolded, Save off.
void VriSetupPage::setNormalLook() {
    for (QLabel* l : {lbMcp_, lbType_, lbMcpPort_, lbDelay_, lbCdu_, lbCduPort_, restart_})
        colour(l, kNormal);
    for (QLabel* h : help_) {
        QFont font = h->font();
        font.setBold(false);
        h->setFont(font);
    }
    save_->setEnabled(false);
}

// The file is read into a copy of the settings in force; when it cannot be read, neither the page
// nor the VRI configuration changes and no check runs.
void VriSetupPage::loadSettings() {
    VriSettings s = inForce_;
    if (!loadVriSettingsFile(s))
        return;
    inForce_ = s;
    VriConfig& c = vriConfig();
    c.mcpEnabled = s.mcpEnabled;
    c.cduEnabled = s.cduEnabled;
    c.panelType = s.type;
    c.markUnavailable(s.type);
    showSettings(s);
    // The entry labels show the ports from the file, e.g. port 4 gives "x=COM4"; 0 gives "not
    // set".
    mcpEntry_->setText(s.mcpPort > 0 ? QString("x=COM%1").arg(s.mcpPort) : QString("not set"));
    cduEntry_->setText(s.cduPort > 0 ? QString("y=COM%1").arg(s.cduPort) : QString("not set"));
    // The normal look comes before runCheck, so the red port and type captions that the check sets
    // stay visible.
    setNormalLook();
    runCheck();
}

void VriSetupPage::saveSettings() {
    const VriSettings s = fromControls();
    if (!saveVriSettingsFile(s)) {
        // The edits and Save stay; nothing takes the settings that were not written.
        dialogs().message(DialogKind::Error, "MERVO",
                          "The VRI settings could not be saved; the previous file is kept. "
                          "Check MERVO2.LOG for details.",
                          ButtonOk, ButtonOk);
        return;
    }
    // Only settings that were written become the settings in force and reach the VRI
    // configuration.
    inForce_ = s;
    VriConfig& c = vriConfig();
    c.mcpEnabled = s.mcpEnabled;
    c.cduEnabled = s.cduEnabled;
    c.panelType = s.type;
    mcpEntry_->setText(s.mcpPort > 0 ? QString("X=COM%1").arg(s.mcpPort) : QString("None"));
    cduEntry_->setText(s.cduPort > 0 ? QString("Y=COM%1").arg(s.cduPort) : QString("None"));
    runCheck();
    setNormalLook();
    // The delay goes out in milliseconds, index*5000+5000: index 5 sends "VD:30000", the 30
    // seconds the list shows. Nothing is sent with both devices disabled.
    if (s.mcpEnabled || s.cduEnabled)
        SendCommand("VD:" + std::to_string(s.delayIndex * 5000 + 5000));
    // The aircraft paths follow the module now loaded and the saved panel type.
    c.setAircraftPaths(currentModule().moduleName, s.type);
    c.markUnavailable(s.type);
    emit settingsSaved();
    // Reading the file back reshows the controls from it and runs the check again in load order.
    loadSettings();
}

bool VriSetupPage::runCheck() {
    std::error_code ec;
    const Folders& f = programFolders();
    const bool iniExists = std::filesystem::exists(f.fsuipcIniFile, ec);
    // Entries are read only when fsuipc6.ini exists at the folder's path; otherwise the check gets
    // an empty list.
    const std::vector<std::string> entries =
        iniExists ? readVriEntries(fsuipcIni()) : std::vector<std::string>{};
    LinkFacts link;
    const LinkState& ls = linkState();
    link.linked = ls.connected;
    link.simName = ls.simName;
    link.simVersion = ls.simBuildText;
    link.fsuipcVersion = ls.fsuipcVersionText;
    // The major version is the text before the first dot, e.g. "6.1.9" gives "6"; with no dot,
    // find gives npos and the whole text is used.
    link.fsuipcMajor = ls.fsuipcVersionText.substr(0, ls.fsuipcVersionText.find('.'));
    link.synced = currentModule().sync;
    // The FSUIPC files count as found only when both the ini and the DLL exist.
    link.fsuipcFilesFound = iniExists && std::filesystem::exists(f.fsuipcDllFile, ec);
    check_ = runSetupCheck(inForce_, entries, link);

    colour(lbMcpPort_, check_.mcpPortSet ? kNormal : kRed);
    colour(lbCduPort_, check_.cduPortSet ? kNormal : kRed);
    colour(lbType_, check_.typeSet ? kNormal : kRed);
    if (link.linked) {
        status(fsuipcVersion_, QString::fromStdString(link.fsuipcVersion + " ok!"), kGreen);
        // A simulator name of "0" or empty shows as not known even while linked.
        if (link.simName == "0" || link.simName.empty())
            status(simVersion_, "Not Known", kRed);
        else
            status(simVersion_, QString::fromStdString(link.simName), kGreen);
    } else {
        status(fsuipcVersion_, "Start Flt Sim to check", kPurple);
        status(simVersion_, "Start Flt Sim to check", kPurple);
    }
    status(iniStatus_, check_.fileHealthy ? "Looking good" : "Something is wrong!",
           check_.fileHealthy ? kGreen : kRed);
    status(vriStatus_, check_.entriesFound ? "found, ok" : "not found!",
           check_.entriesFound ? kGreen : kRed);
    colour(vriCaption_, check_.entriesFound ? kTeal : kNormal);
    // The MCP counts as on only when it is enabled and its type index is not 0.
    const bool mcpOn = inForce_.mcpEnabled && inForce_.type != 0;
    // A missing port entry is reported only for an MCP that is on; otherwise a set port or an
    // enabled MCP reads as found, and neither reads as a purple "ok".
    if (!check_.mcpPortListed && mcpOn)
        status(mcpEntryStatus_, "not found!", kRed);
    else if (inForce_.mcpPort > 0 || inForce_.mcpEnabled)
        status(mcpEntryStatus_, "found, ok", kGreen);
    else
        status(mcpEntryStatus_, "ok", kPurple);
    // The CDU line follows the file's health, not whether the CDU port is listed.
    if (!check_.fileHealthy)
        status(cduEntryStatus_, "Action required", kRed);
    else if (inForce_.cduPort > 0 || inForce_.cduEnabled)
        status(cduEntryStatus_, "found, ok", kGreen);
    else
        status(cduEntryStatus_, "ok", kPurple);
    // Adding the entry helps only when the port is set and missing from the section.
    makeChanges_->setEnabled(!check_.mcpPortListed || !check_.entriesFound);
    // The summary is updated only when one has been attached.
    if (summary_)
        summary_->display(check_);
    // Both calls on this page ignore this verdict.
    return check_.ok;
}

void VriSetupPage::makeChanges() {
    IniStore* ini = fsuipcIni();
    // An entry is added only with an ini store and a set MCP port; the reload then reruns the
    // check, provided the settings file can be read.
    if (ini && inForce_.mcpPort > 0)
        addVriEntry(*ini, inForce_.mcpPort);
    loadSettings();
}

} // namespace mervo::vri
