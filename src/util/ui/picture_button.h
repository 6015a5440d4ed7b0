// Picture buttons with their looks, and the menu labels of the start page: shared by the
// main window's header and the VRI panel pages.
#pragma once

#include "util/picture_look.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

namespace mervo {

// Reads a picture; on a scaled screen (`ratio` above 1) its "@2x" twin where there is one, so
// that it stays sharp. A null pixmap, with the reader's reason in `error`, when it cannot be read.
QPixmap loadPicture(const QString& file, qreal ratio, QString* error = nullptr);

// A button drawn with pictures: <name>_inact/_hover/_active/_dis.png in `folder`.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(const QString& name, const QString& folder, QWidget* parent = nullptr,
                  bool block = false);

    const QString& name() const { return name_; }
    bool chosen() const { return state_.chosen; }
    bool isButtonEnabled() const { return state_.enabled; }
    // Panel block buttons take their picture name through the MCP type rule.
    void setMcpType(int type) { mcpType_ = type; }

    // Runs one look operation; returns false when it did not apply.
    bool apply(LookOp op);
    void setFolder(const QString& folder) { folder_ = folder; }

signals:
    void clicked(Qt::KeyboardModifiers modifiers);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void show(LookOp op, const std::string& suffix);

    QString name_;
    QString folder_;
    bool block_;
    int mcpType_ = 1;
    PictureButtonState state_;
};

// Enables or disables a control only when its state differs.
void enableControl(QWidget* w);
void disableControl(QWidget* w);

// A clickable menu label: underlined red under the mouse, maroon otherwise, bold when chosen.
class MenuLabel : public QLabel {
    Q_OBJECT
public:
    explicit MenuLabel(const QString& text, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }

signals:
    void clicked(Qt::KeyboardModifiers modifiers);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void restyle();
    bool chosen_ = false;
    bool hover_ = false;
};

} // namespace mervo
