#pragma once

#include <QDialog>
#include <filesystem>
#include <string>

class QListWidget;
class QPushButton;

namespace mervo {

// Picker for FSUIPC macros ("FSUIPC Macros").
class MacrosWindow : public QDialog {
    Q_OBJECT
public:
    explicit MacrosWindow(QWidget* parent = nullptr);

    // The folder searched for "*.MCRO" files; the working folder when not set.
    void setFolder(const std::filesystem::path& folder) { folder_ = folder; }
    // "FILE: macro" after OK.
    std::string command() const { return command_; }

    QListWidget* fileList() const { return files_; }
    QListWidget* macroList() const { return macros_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fileChosen(int row);
    void macroChosen(int row);

    std::filesystem::path folder_;
    std::string command_;
    QListWidget* files_ = nullptr;
    QListWidget* macros_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace mervo
