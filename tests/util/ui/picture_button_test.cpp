// Pictures on scaled screens: the loader takes a picture's "@2x" twin there, and every picture
// the build draws has that twin at twice its size.
#include "util/ui/picture_button.h"

#include "support/qt/ui_test.h"

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace mervo;

namespace {

void writePng(const QString& file, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    QVERIFY(img.save(file));
}

} // namespace

class PictureLoadTest : public QObject {
    Q_OBJECT
private slots:
    void aScaledScreenTakesTheTwiceAsLargeTwin() {
        QTemporaryDir dir;
        const QString both = dir.filePath("btn_inact.png"), single = dir.filePath("one.png");
        writePng(both, 40, 20);
        writePng(dir.filePath("btn_inact@2x.png"), 80, 40);
        writePng(single, 40, 20);
        struct {
            QString file;
            qreal ratio;
            int pixels;
            qreal pictureRatio;
        } cases[] = {
            {both, 1, 40, 1},   // an unscaled screen keeps the plain picture
            {both, 1.5, 80, 2}, // 150 %: the twin, drawn at the plain picture's size
            {both, 2, 80, 2},
            {single, 1.5, 40, 1}, // no twin: the plain picture, scaled up
        };
        for (const auto& c : cases) {
            const QPixmap pm = loadPicture(c.file, c.ratio);
            QVERIFY2(!pm.isNull(), qPrintable(c.file));
            QCOMPARE(pm.width(), c.pixels);
            QCOMPARE(pm.devicePixelRatio(), c.pictureRatio);
            QCOMPARE(pm.deviceIndependentSize().toSize(), QSize(40, 20));
        }
        QString error;
        QVERIFY(loadPicture(dir.filePath("missing.png"), 1.5, &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    void everyDrawnPictureHasItsTwin() {
        const QString root = QString(MERVO_BINARY_DIR) + "/pictures";
        if (!QFileInfo::exists(root + "/iface/logo.png"))
            QSKIP("the pictures are not drawn in this build");
        int pictures = 0;
        for (QDirIterator it(root, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            if (file.endsWith("@2x.png"))
                continue;
            ++pictures;
            const QImage plain(file), twin(file.chopped(4) + "@2x.png");
            QVERIFY2(!twin.isNull(), qPrintable(file + " has no @2x twin"));
            QCOMPARE(twin.size(), plain.size() * 2);
        }
        QVERIFY(pictures > 100);
    }
};

MERVO_UI_TEST(PictureLoadTest)
#include "picture_button_test.moc"
