// The Maintenance page: backup and restore of the working folder, the core software install,
// module import and export. Long work runs on a worker thread with a progress bar.
#pragma once

#include "maintenance/maintenance.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace mervo::maintenance {

class MaintenancePage : public QWidget {
    Q_OBJECT
public:
    explicit MaintenancePage(QWidget* parent = nullptr);
    ~MaintenancePage() override;

    // Shown from the settings menu: normal, or developer (Ctrl double click).
    void showVariant(bool developer);
    bool developer() const { return developer_; }
    // A double click on the menu entry (Ctrl held or not) comes through here.
    void watchMenuEntry(QWidget* entry);
    // Runs the three section refreshes.
    void refresh();
    bool busy() const { return worker_ != nullptr; }
    // Asks the user while work runs; true when the window may close (the work ended).
    bool allowClose();

signals:
    // A restore or an import changed the modules: the aircraft selector is filled again.
    void modulesChanged();
    // The user chose to close the program after a restore or install.
    void closeRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    void refreshBackup();
    void refreshCore();
    // The program files' versions are read off the GUI thread (a program file is read whole):
    // `root` empty reads the working folder's only. The newest request wins; `field` is the
    // source field's text it was made for.
    struct CoreRead {
        int id = 0;
        QString field;
        std::filesystem::path root;
    };
    void readCoreVersions(const QString& field, const std::filesystem::path& root);
    void startCoreRead();
    void coreVersionsRead(const CoreRead& read, const std::string& old, const std::string& next);
    void refreshModule();
    void setButtonsLocked(bool locked);
    // While a job runs the rest of the window (selector, page buttons, other pages) is locked.
    void setWindowLocked(bool locked);

    void pickBackupTarget();
    void backup();
    void restore();
    void pickCoreSource();
    void coreAction();
    void pickModuleFolder();
    void moduleAction();
    void testCleanBackup();

    // Runs `work` on a worker thread; `done` on the GUI thread after it. `cancellable` shows
    // the Cancel button.
    void runJob(const QString& what, bool cancellable, std::function<Outcome(MaintenanceJob&)> work,
                std::function<void(const Outcome&)> done);
    void pollJob();
    void waitForJob();

    std::filesystem::path working() const;

    bool developer_ = false;
    QLabel* banner_ = nullptr;
    // backup and restore
    QPushButton* selectTarget_ = nullptr;
    QLineEdit* target_ = nullptr;
    QPushButton* backup_ = nullptr;
    QPushButton* restore_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // core
    QLabel* coreCaption_ = nullptr;
    QPushButton* coreSource_ = nullptr;
    QLineEdit* coreField_ = nullptr;
    QLabel* oldVersion_ = nullptr;
    QLabel* newVersion_ = nullptr;
    QPushButton* coreAction_ = nullptr;
    QLabel* coreStatus_ = nullptr;
    // modules
    QLabel* moduleCaption_ = nullptr;
    QPushButton* moduleFolder_ = nullptr;
    QLineEdit* moduleField_ = nullptr;
    QLabel* modName_ = nullptr;
    QLabel* modVersion_ = nullptr;
    QLabel* modDate_ = nullptr;
    QLabel* moduleStatus_ = nullptr;
    QPushButton* moduleAction_ = nullptr;
    QCheckBox* exportZip_ = nullptr;
    // developer
    QWidget* developerRow_ = nullptr;

    // the running job
    std::unique_ptr<MaintenanceJob> job_;
    std::unique_ptr<std::thread> worker_;
    std::shared_ptr<std::atomic<bool>> finished_;
    std::shared_ptr<Outcome> outcome_;
    std::function<void(const Outcome&)> done_;
    QTimer* poll_ = nullptr;
    std::vector<QPointer<QPushButton>> lockedButtons_;
    std::vector<QPointer<QWidget>> lockedOutside_;
    bool refreshing_ = false;
    // The source field is looked at once the typing stops.
    QTimer* coreSettle_ = nullptr;
    std::thread coreReader_;
    CoreRead coreRequest_;
    int coreReadId_ = 0;
};

} // namespace mervo::maintenance
