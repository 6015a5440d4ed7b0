/*
 * Keeps a window's box offset as a Qt dynamic property and turns it into a top-left point.
 * dialogTopLeft reads the property from the widget's top-level window, so the offset must be set
 * there.
 */
#include "util/ui/dialog_placement.h"

#include <QVariant>
#include <QWidget>

namespace mervo {
namespace {

constexpr char kProperty[] = "mervoDialogOffset";

} // namespace

void setDialogPlacement(QWidget* window, QPoint offsetFromCentre) {
    window->setProperty(kProperty, offsetFromCentre);
}

std::optional<QPoint> dialogTopLeft(const QWidget* window) {
    if (!window)
        return std::nullopt;
    const QVariant offset = window->window()->property(kProperty);
    if (!offset.isValid())
        return std::nullopt;
    return window->window()->frameGeometry().center() + offset.toPoint();
}

} // namespace mervo
