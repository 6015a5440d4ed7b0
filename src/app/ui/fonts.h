#pragma once

#include <QFont>

namespace mervo {

// Registers the four console font files from the fonts folder for this process and logs
// "Fonts added"; removeFonts undoes it at shutdown.
void addFonts();
void removeFonts();

// Consolas when it is available, else the system's monospace font.
QFont monospaceFont(int pointSize = 10);

} // namespace mervo
