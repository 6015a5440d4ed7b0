// The VRInsight panel pictures and hotspot overlays, into <out>/mcp and <out>/fcu.
#pragma once

#include <QDir>

bool drawPanelPictures(const QDir& root);
