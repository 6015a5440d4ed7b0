#include "vri/ui/preset_group.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace mervo::vri {

// A first shape of the group; the preset rules fill it in.
PresetGroup::PresetGroup(int block, int mode, QWidget* parent)
    : QGroupBox(parent), block_(block), mode_(mode) {
    auto* layout = new QHBoxLayout(this);
    list_ = new QComboBox(this);
    list_->addItem(QStringLiteral("-- Presets --"));
    layout->addWidget(list_, 1);
    const std::pair<QPushButton**, const char*> buttons[] = {
        {&new_, "New"}, {&save_, "Save"}, {&rename_, "Rename"}, {&delete_, "Delete"}};
    for (auto [button, text] : buttons) {
        *button = new QPushButton(QString::fromLatin1(text), this);
        layout->addWidget(*button);
    }
    save_->setEnabled(false);
    rename_->setEnabled(false);
    delete_->setEnabled(false);
}

void PresetGroups::add(PresetGroup* group) {
    groups_.push_back(group);
}

void PresetGroups::rebuildLists(int panel) {
    panel_ = panel;
    resetLists();
}

void PresetGroups::resetLists() {
    for (auto* g : groups_) {
        g->list()->setCurrentIndex(0);
        g->saveButton()->setEnabled(false);
        g->renameButton()->setEnabled(false);
        g->deleteButton()->setEnabled(false);
    }
}

bool PresetGroups::markModified(int, int) {
    return false;
}

void PresetGroups::clearModified() {}

void PresetGroups::setActive(int block, int mode, bool active) {
    for (auto* g : groups_)
        if (g->block() == block && g->mode() == mode) {
            g->list()->setEnabled(active);
            g->newButton()->setEnabled(active);
        }
}

} // namespace mervo::vri
