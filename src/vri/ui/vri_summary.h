// The start page's two summary lists of the setup check: "Flt Sim / FSUIPC configs" and
// "VRinsight MCP Combo", each under a line that says all is well or links to the settings.
#pragma once

#include "vri/vri_settings.h"

#include <QWidget>

class QLabel;

namespace mervo::vri {

class VriSummary : public QWidget {
    Q_OBJECT
public:
    explicit VriSummary(QWidget* parent = nullptr);
    void display(const SetupCheck& check);

signals:
    // "→ Action required!" or "→ Setup required!" was clicked.
    void setupRequested();

private:
    QLabel* simHeadline_;
    QLabel* vriHeadline_;
    QLabel* simList_; // one line per result, problems in red
    QLabel* vriList_;
};

} // namespace mervo::vri
