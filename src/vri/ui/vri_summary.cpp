/*
 * Shows a SetupCheck in two sections, one for the sim and FSUIPC configs and one for the MCP
 * Combo. Each section has a bold title with a headline label beside it and a list label below it.
 * display sets each headline from the check's verdict and fills each list from the check's lines.
 * Every line's text is HTML-escaped, so a result line cannot add markup of its own.
 */
#include "vri/ui/vri_summary.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mervo::vri {
namespace {

// When ok is false, the headline becomes a red link with href "setup". The href is never read,
// because activating any link in a headline emits setupRequested.
QString headline(bool ok, const char* link) {
    return ok ? QString::fromUtf8(kEverythingOk)
              : QString("<a href=\"setup\" style=\"color:#C00000\">%1</a>")
                    .arg(QString::fromUtf8(link).toHtmlEscaped());
}

void fill(QLabel* list, const std::vector<SummaryLine>& lines) {
    QStringList html;
    for (const SummaryLine& l : lines) {
        const QString t = QString::fromStdString(l.text).toHtmlEscaped();
        // Problem lines are wrapped in a red span. Other lines stay plain escaped text.
        html << (l.problem ? QString("<span style=\"color:#C00000\">%1</span>").arg(t) : t);
    }
    // "<br>" puts each result on its own row. An empty vector leaves the label blank.
    list->setText(html.join("<br>"));
}

} // namespace

VriSummary::VriSummary(QWidget* parent) : QWidget(parent) {
    setObjectName("vriSummary");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The label pointers are passed by reference, so simHeadline_ and the other members are set
    // here before display can use them. The object names are built from name, for example
    // "lbSimSummary" for the headline and "lbxSimSummary" for the list.
    auto section = [&](const char* title, const char* name, QLabel*& head, QLabel*& list) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString("<b>%1</b>").arg(title)));
        head = new QLabel;
        head->setObjectName(QString("lb%1Summary").arg(name));
        head->setTextFormat(Qt::RichText);
        connect(head, &QLabel::linkActivated, this, [this] { emit setupRequested(); });
        row->addWidget(head, 1);
        v->addLayout(row);
        list = new QLabel;
        list->setObjectName(QString("lbx%1Summary").arg(name));
        list->setTextFormat(Qt::RichText);
        list->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        list->setContentsMargins(12, 0, 0, 6);
        v->addWidget(list);
    };
    section("Flt Sim / FSUIPC configs", "Sim", simHeadline_, simList_);
    section("VRinsight MCP Combo", "Vri", vriHeadline_, vriList_);
}

void VriSummary::display(const SetupCheck& c) {
    simHeadline_->setText(headline(c.simOk, kActionRequired));
    vriHeadline_->setText(headline(c.vriOk(), kSetupRequired));
    fill(simList_, c.simLines);
    fill(vriList_, c.vriLines);
}

} // namespace mervo::vri
