// The module dialog: creates a module for installed aircraft, and renames, re-targets or
// deletes the selected one. Its rules live in modules/module_dialog_rules.h and
// modules/aircraft_pool.h; this class translates clicks and paints the create check.
#pragma once

#include "modules/aircraft_pool.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace mervo {

class NewModuleDialog : public QDialog {
    Q_OBJECT
public:
    // exec() results: Rejected (Cancel), Accepted (OK) and, after Delete, Abort.
    static constexpr int Abort = 2;

    explicit NewModuleDialog(QWidget* parent = nullptr);

    // Sets the dialog up; exec() or show() follows. Create mode takes the selector's entries
    // for "Copy from existing:"; edit mode the selected module and its pattern.
    void prepareCreate(const std::vector<std::string>& selectorEntries);
    void prepareEdit(const std::string& module, const std::string& pattern);
    int openCreate(const std::vector<std::string>& selectorEntries);
    int openEdit(const std::string& module, const std::string& pattern);

    bool editMode() const { return editMode_; }
    // The module's name as the dialog left it (trimmed; the new name after a rename).
    std::string moduleName() const;
    // True when the last Create made the module.
    bool created() const { return created_; }
    bool patternChanged() const { return patternChanged_; }
    const std::vector<std::string>& pool() const { return pool_; }

    // Where the pool comes from (the link and the environment unless a test sets its own).
    void setPoolSources(std::function<AircraftPoolSources()> sources);
    // Opens a file in the editor (the editor window unless a test sets its own).
    void setOpenInEditor(std::function<void(const std::string&)> open);

    QLineEdit* nameField() const { return edtName_; }
    QLineEdit* patternField() const { return edtPattern_; }
    QListWidget* folderList() const { return lbxFolders_; }
    QRadioButton* templateButton() const { return rbTemplate_; }
    QRadioButton* existingButton() const { return rbExisting_; }
    QComboBox* existingList() const { return cbbExisting_; }
    QLabel* errorLabel() const { return lbError_; }
    QLabel* patternNote() const { return lbPatternNote_; }
    QPushButton* createButton() const { return btnCreate_; }
    QPushButton* cancelButton() const { return btnCancel_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* editUserButton() const { return btnEditUser_; }
    QPushButton* editReadmeButton() const { return btnEditReadme_; }
    QPushButton* vriTemplatesButton() const { return btnVriTemplates_; }

public slots:
    void reject() override;

signals:
    // The dialog hid: the selector goes back to following the simulator.
    void dialogHidden();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void gatherPool();
    void refilter();
    void runCheck();
    void nameEdited(const QString& text);
    void patternEdited();
    void folderClicked(QListWidgetItem* item);
    void createClicked();
    void editActions();
    void createFromDialog();
    void editUser();
    void editReadme();
    void deleteClicked();
    void savePatternIfChanged();
    void openIfExists(const std::string& file);
    static void paint(QWidget* w, bool blocks);

    bool editMode_ = false;
    bool created_ = false;
    bool patternChanged_ = false;
    bool settingUp_ = false;
    bool poolGathered_ = false;
    bool vriTemplatesDeleted_ = false;
    std::string module_; // the selected module (edit mode)
    std::vector<std::string> pool_;
    std::function<AircraftPoolSources()> sources_;
    std::function<void(const std::string&)> openInEditor_;

    QLineEdit* edtName_ = nullptr;
    QLineEdit* edtPattern_ = nullptr;
    QListWidget* lbxFolders_ = nullptr;
    QRadioButton* rbTemplate_ = nullptr;
    QRadioButton* rbExisting_ = nullptr;
    QComboBox* cbbExisting_ = nullptr;
    QLabel* lbError_ = nullptr;
    QLabel* lbPatternNote_ = nullptr;
    QPushButton* btnCreate_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnEditUser_ = nullptr;
    QPushButton* btnEditReadme_ = nullptr;
    QPushButton* btnVriTemplates_ = nullptr;
};

} // namespace mervo
