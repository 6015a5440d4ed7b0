// The settings page's VRI tab: the group " VRInsight MCP Combo/CDU2 settings " (panels enabled,
// MCP type, COM ports, display delay; saved to "config-vri.lua") and the FSUIPC group that shows
// whether FSUIPC's [VRInsight] section names the MCP's port, with "Make changes for you?".
#pragma once

#include "vri/vri_settings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace mervo::vri {

class VriSummary;

class VriSetupPage : public QWidget {
    Q_OBJECT
public:
    explicit VriSetupPage(QWidget* parent = nullptr);
    // The start page's lists, filled by every check.
    void setSummary(VriSummary* summary) { summary_ = summary; }

    // Reads "config-vri.lua" into the controls and the settings in force, then checks.
    void loadSettings();
    // Writes the controls to the file; they become the settings in force.
    void saveSettings();
    // The setup check; true when everything is fine.
    bool runCheck();
    const VriSettings& inForce() const { return inForce_; }
    const SetupCheck& lastCheck() const { return check_; }

signals:
    // The enabled panels or the type in force changed.
    void settingsSaved();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    VriSettings fromControls() const;
    void showSettings(const VriSettings& s);
    void applyEnableRules();
    void edited(QLabel* caption);
    void setNormalLook();
    void makeChanges();

    VriSettings inForce_;
    SetupCheck check_;
    VriSummary* summary_ = nullptr;

    QCheckBox* cbMcp_;
    QCheckBox* cbCdu_;
    QComboBox* type_;
    QComboBox* mcpPort_;
    QComboBox* delay_;
    QComboBox* cduPort_;
    QLabel* lbMcp_;
    QLabel* lbCdu_;
    QLabel* lbType_;
    QLabel* lbMcpPort_;
    QLabel* lbDelay_;
    QLabel* lbCduPort_;
    QLabel* restart_;
    QList<QLabel*> help_; // in the order of the controls
    QList<QWidget*> helped_;
    QPushButton* save_;
    // FSUIPC group.
    QLabel* fsuipcVersion_;
    QLabel* simVersion_;
    QLabel* iniStatus_;
    QLabel* vriCaption_;
    QLabel* vriStatus_;
    QLabel* mcpEntry_;
    QLabel* mcpEntryStatus_;
    QLabel* cduEntry_;
    QLabel* cduEntryStatus_;
    QPushButton* makeChanges_;
};

} // namespace mervo::vri
