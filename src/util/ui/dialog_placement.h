// Where the message boxes asked over a window go. A window may name a place relative to its
// centre; over any other window a box is centred, as Qt places it.
#pragma once

#include <QPoint>

#include <optional>

class QWidget;

namespace mervo {

// Boxes asked while `window` is the active window get their top-left corner at the window's
// centre plus `offset`.
void setDialogPlacement(QWidget* window, QPoint offsetFromCentre);
// The top-left corner for a box over `window`; nothing when the window names no place.
std::optional<QPoint> dialogTopLeft(const QWidget* window);

} // namespace mervo
