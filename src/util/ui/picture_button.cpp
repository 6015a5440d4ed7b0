/*
 * Defines clickable label widgets. PictureButton shows a picture file chosen from its name, folder
 * and look state, and MenuLabel restyles its text on hover and choice. PictureButton turns each
 * mouse event into a LookOp for applyLook, and show() turns the returned suffix into a file path
 * and loads it. Both widgets emit clicked on a left release inside them. loadPicture prefers an
 * @2x file on high-density screens.
 */
#include "util/ui/picture_button.h"

#include "log/event_log.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>

namespace mervo {

QPixmap loadPicture(const QString& file, qreal ratio, QString* error) {
    if (ratio > 1 && file.endsWith(".png")) {
        QImageReader big(file.chopped(4) + "@2x.png");
        QImage img = big.read();
        if (!img.isNull()) {
            img.setDevicePixelRatio(2);
            return QPixmap::fromImage(img);
        }
    }
    QImageReader reader(file);
    const QImage img = reader.read();
    if (img.isNull() && error)
        *error = reader.errorString();
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

PictureButton::PictureButton(const QString& name, const QString& folder, QWidget* parent,
                             bool block)
    : QLabel(parent), name_(name), folder_(folder), block_(block) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    // The first picture is shown directly, not through applyLook, so state_ keeps its defaults.
    show(LookOp::Inactive, "_inact.png");
}

bool PictureButton::apply(LookOp op) {
    auto suffix = applyLook(op, state_);
    if (!suffix)
        return false;
    // For Enable, setEnabled is called before show, and for Disable after it, so in both cases the
    // picture changes while the widget is enabled.
    if (op == LookOp::Enable)
        setEnabled(true);
    show(op, *suffix);
    if (op == LookOp::Disable)
        setEnabled(false);
    return true;
}

void PictureButton::show(LookOp op, const std::string& suffix) {
    std::string base = name_.toStdString();
    if (block_)
        base = blockPictureName(base, mcpType_);
    // A block button renames its base through mcpType_ before the suffix is added.
    QString file = folder_ + "/" + QString::fromStdString(base + suffix);
    if (!QFileInfo::exists(file))
        return; // a missing look keeps the previous picture
    QString error;
    const QPixmap pm = loadPicture(file, devicePixelRatioF(), &error);
    if (pm.isNull()) {
        eventLog().errorLine(std::string(lookOpName(op)) + " - Error changing image " +
                             error.toStdString());
        return;
    }
    setPixmap(pm);
    repaint();
}

void PictureButton::enterEvent(QEnterEvent*) {
    apply(block_ ? LookOp::BlockHover : LookOp::Hover);
}

void PictureButton::leaveEvent(QEvent*) {
    apply(block_ ? LookOp::BlockHoverOut : LookOp::HoverOut);
}

void PictureButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !block_)
        apply(LookOp::Press);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    if (!block_)
        apply(LookOp::Release);
    // The click fires only when the button is enabled and the release is inside it, so a press
    // dragged out gives no click. Block buttons also click, without changing their look.
    if (state_.enabled && rect().contains(e->position().toPoint()))
        emit clicked(e->modifiers());
}

void enableControl(QWidget* w) {
    if (w && !w->isEnabled())
        w->setEnabled(true);
}

void disableControl(QWidget* w) {
    if (w && w->isEnabled())
        w->setEnabled(false);
}

MenuLabel::MenuLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    restyle();
}

void MenuLabel::setChosen(bool chosen) {
    chosen_ = chosen;
    restyle();
}

void MenuLabel::enterEvent(QEnterEvent*) {
    hover_ = true;
    restyle();
}

void MenuLabel::leaveEvent(QEvent*) {
    hover_ = false;
    restyle();
}

void MenuLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked(e->modifiers());
}

void MenuLabel::restyle() {
    QFont f = font();
    f.setBold(chosen_);
    f.setUnderline(hover_);
    setFont(f);
    QPalette p = palette();
    // Hover shows bright red and otherwise dark red; bold marks the chosen entry.
    p.setColor(QPalette::WindowText, hover_ ? QColor(Qt::red) : QColor(128, 0, 0));
    setPalette(p);
}

} // namespace mervo
