#include "support/qt/ui_test.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace mervo::test {

std::vector<std::pair<const char*, UiTestFactory>>& uiTests() {
    static std::vector<std::pair<const char*, UiTestFactory>> tests;
    return tests;
}

} // namespace mervo::test

// Runs every registered class; a name argument runs only the classes whose name contains it.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#ifdef _WIN32
    // Without a console window Qt Test would write its results to the debugger only.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
#endif
    QApplication app(argc, argv);
    QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int failed = 0;
    for (auto& [name, make] : mervo::test::uiTests()) {
        if (!only.isEmpty() && !QString::fromLatin1(name).contains(only))
            continue;
        std::unique_ptr<QObject> t(make());
        failed += QTest::qExec(t.get(), QStringList{QString::fromLocal8Bit(argv[0])});
    }
    return failed == 0 ? 0 : 1;
}
