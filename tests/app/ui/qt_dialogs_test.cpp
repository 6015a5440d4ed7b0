#include "app/ui/qt_dialogs.h"

#include "util/ui/dialog_placement.h"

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

    // A window that names where its boxes go has them there, measured from its centre: the
    // editor left 100 and up 200, the module dialog left 200 and up 100. Others centre them.
    void boxesGoWhereTheirWindowPlacesThem() {
        QWidget main;
        QtDialogs dialogs;
        dialogs.setParent(&main);
        main.setGeometry(50, 50, 300, 200);
        main.show();
        for (const QPoint offset : {QPoint(-100, -200), QPoint(-200, -100)}) {
            QWidget window;
            window.setGeometry(300, 320, 740, 570);
            setDialogPlacement(&window, offset);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));

            QPoint at(-1, -1);
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                at = box->frameGeometry().topLeft();
                box->button(QMessageBox::Yes)->click();
            });
            dialogs.message(DialogKind::Confirmation, "MERVO", "Save before close?",
                            ButtonYes | ButtonNo, ButtonYes);
            QCOMPARE(at, window.frameGeometry().center() + offset);
        }
        QVERIFY(!dialogTopLeft(&main));
    }
};

MERVO_UI_TEST(QtDialogsTest)
#include "qt_dialogs_test.moc"
