// Writes MERVO's Unix manual page (mervo.1) from the program's own option table, so that it
// lists exactly what `mervo --help` lists.
//
//   make-man-page OUT.1
#include "app/command_line.h"
#include "state/version.h"

#include <QDate>
#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-man-page OUT.1\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QByteArray page =
        mervo::commandLineManPage(QString::fromStdString(mervo::programVersion().shortText()),
                                  QDate::currentDate().toString(Qt::ISODate))
            .toUtf8();
    QFile f(out + ".part");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(page) != page.size() ||
        !f.flush()) {
        std::fprintf(stderr, "make-man-page: cannot write %s\n", argv[1]);
        return 1;
    }
    f.close();
    QFile::remove(out);
    return QFile::rename(out + ".part", out) ? 0 : 1;
}
