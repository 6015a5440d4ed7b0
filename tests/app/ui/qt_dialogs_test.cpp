#include "app/ui/qt_dialogs.h"

#include "support/qt/ui_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace mervo;

class QtDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // A question asked while another window is active (the editor) stands over that window,
    // not over the main window behind it; without an active window, over the main window.
    void questionsStandOverTheActiveWindow() {
        QWidget main;
        QWidget editor;
        QtDialogs dialogs;
        dialogs.setParent(&main);
        main.show();
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));

        QWidget* owner = nullptr;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        const DialogButton answer =
            dialogs.message(DialogKind::Confirmation, "MERVO", "Save changes?", ButtonOk, ButtonOk);
        QCOMPARE(answer, ButtonOk);
        QCOMPARE(owner, &editor);
    }
};

MERVO_UI_TEST(QtDialogsTest)
#include "qt_dialogs_test.moc"
