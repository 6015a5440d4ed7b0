// The VRInsight panel pictures and hotspot overlays, into <out>/mcp and <out>/fcu, and the one
// writer of every picture: each is drawn at 1x and at 2x ("@2x") so that the pages stay crisp
// on scaled screens.
#pragma once

#include <QDir>
#include <QPainter>
#include <QString>

#include <functional>

// Draws `name` (w x h) and its "@2x" twin into `dir`; `draw` paints in 1x coordinates.
bool writePicture(const QDir& dir, const QString& name, int w, int h,
                  const std::function<void(QPainter&)>& draw);

bool drawPanelPictures(const QDir& root);
