// The "Manual PDF" link of the main window's status line: it opens the user's manual, and
// where the manual is missing or nothing can open it, it says where the file belongs.
#pragma once

#include <QLabel>

namespace mervo {

class ManualLink : public QLabel {
    Q_OBJECT
public:
    explicit ManualLink(QWidget* parent = nullptr);

    // What a click does; public for the tests.
    void open();
};

} // namespace mervo
