/*
 * Shows the simulator's controls as a filterable list in either of two sort orders and turns the
 * chosen line, plus an optional parameter, into a ControlPick. refill rebuilds the list from the
 * lists given to setLists, or from the global ones when none were given, and clears the pick. take
 * parses the selected row into pick_, and parameterEdited keeps pick_.parameter in step with the
 * sanitized field. Every show refills, so lists or a filter set before showing take effect then.
 */
#include "modules/ui/sim_controls_window.h"

#include "modules/pickers.h"
#include "modules/sim_control_lists.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mervo {

SimControlsWindow::SimControlsWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("FSX standard controls"));
    setObjectName("frmFSXcontrols");
    auto* v = new QVBoxLayout(this);

    auto* sort = new QHBoxLayout;
    sort->addWidget(new QLabel("Sort order:"));
    byName_ = new QRadioButton("by name");
    byNumber_ = new QRadioButton("by number");
    byName_->setChecked(true);
    sort->addWidget(byName_);
    sort->addWidget(byNumber_);
    sort->addStretch();
    v->addLayout(sort);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Filter list:"));
    filter_ = new QLineEdit;
    filter_->setObjectName("edtFilter");
    filter_->setToolTip("A*B#C: lines containing A and B but not C");
    filterRow->addWidget(filter_, 1);
    v->addLayout(filterRow);

    list_ = new QListWidget;
    list_->setObjectName("lbxControls");
    list_->setUniformItemSizes(true);
    v->addWidget(list_, 1);

    auto* paramRow = new QHBoxLayout;
    paramRow->addWidget(new QLabel("Optional parameter:"));
    parameter_ = new QLineEdit("0");
    parameter_->setObjectName("edtParameter");
    parameter_->setAlignment(Qt::AlignCenter);
    parameter_->setMaximumWidth(120);
    paramRow->addWidget(parameter_);
    paramRow->addStretch();
    ok_ = new QPushButton("OK");
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    paramRow->addWidget(ok_);
    paramRow->addWidget(cancel);
    v->addLayout(paramRow);
    resize(420, 520);

    // Only byName_ is connected: checking byNumber_ unchecks byName_, which fires toggled as well,
    // so this one connection covers both buttons.
    connect(byName_, &QRadioButton::toggled, this, [this] { refill(); });
    // textEdited fires only on user edits, so setting the filter text from code does not refill
    // until the next show.
    connect(filter_, &QLineEdit::textEdited, this, [this] { refill(); });
    // Moving the current row picks that line; refill resets the pick without this firing, because
    // it blocks the list's signals.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { take(row); });
    // A double-click picks the line and closes with Accepted in one step.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        take(list_->row(item));
        accept();
    });
    // textChanged also fires on setText, so parameterEdited's own correction re-enters it once;
    // that second call finds the text already clean and stops.
    connect(parameter_, &QLineEdit::textChanged, this, &SimControlsWindow::parameterEdited);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    filter_->installEventFilter(this);
    parameter_->installEventFilter(this);
}

void SimControlsWindow::setLists(std::vector<std::string> byName,
                                 std::vector<std::string> byNumber) {
    byNameLines_ = std::move(byName);
    byNumberLines_ = std::move(byNumber);
    listsSet_ = true;
}

void SimControlsWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    refill();
}

bool SimControlsWindow::eventFilter(QObject* o, QEvent* e) {
    if ((o == filter_ || o == parameter_) &&
        (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonRelease)) {
        auto* edit = static_cast<QLineEdit*>(o);
        // Deferred through the event loop so the line edit's own handling of the focus or click
        // comes first and does not clear the selection.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    // The base result is returned, so the event still reaches the field.
    return QDialog::eventFilter(o, e);
}

void SimControlsWindow::refill() {
    // Once setLists has been called its lists are used, even when they are empty.
    const auto& source = listsSet_
                             ? (byName_->isChecked() ? byNameLines_ : byNumberLines_)
                             : (byName_->isChecked() ? simControlsByName() : simControlsByNumber());
    const auto lines = filterControlLines(source, filter_->text().toStdString());
    QStringList items;
    items.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& l : lines)
        items << QString::fromStdString(l);
    // Without blocking, clear and addItems would emit currentRowChanged and take would re-enable
    // OK for a row the user never chose.
    list_->blockSignals(true);
    list_->clear();
    list_->addItems(items);
    list_->blockSignals(false);
    // After any refill nothing is picked and OK stays disabled until a row is chosen again.
    pick_ = {};
    ok_->setEnabled(false);
}

void SimControlsWindow::take(int row) {
    // currentRowChanged sends -1 when there is no current row; that and any row past the end are
    // ignored.
    if (row < 0 || row >= list_->count())
        return;
    // The parse is told which list the line came from, matching the radio button that filled the
    // list.
    const auto line = parseControlLine(list_->item(row)->text().toStdString(),
                                       byName_->isChecked() ? ControlListOrder::ByName
                                                            : ControlListOrder::ByNumber);
    pick_.name = line.name;
    pick_.number = line.number;
    // The parameter is captured now; later edits reach pick_ through parameterEdited.
    pick_.parameter = parameter_->text().toStdString();
    ok_->setEnabled(true);
}

void SimControlsWindow::parameterEdited(const QString& text) {
    const QString clean = QString::fromStdString(sanitizeParameter(text.toStdString()));
    if (clean != text)
        parameter_->setText(clean);
    // The parameter is stored even when no row is picked yet; take reads the field again when a
    // row is chosen.
    pick_.parameter = clean.toStdString();
}

} // namespace mervo
