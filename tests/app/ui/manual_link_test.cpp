// "Manual PDF": where the manual is missing or nothing can open it, the click says where the
// manual belongs; otherwise the opener is asked for that file and nothing is said.
#include "app/ui/manual_link.h"

#include "state/folders.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace mervo;
namespace fs = std::filesystem;

// Every slot shares one temporary directory; the manual path inside it is kept in manual_ so each
// check can compare the shown text against that exact path.
class ManualLinkTest : public QObject {
    Q_OBJECT
private slots:
    // Before each slot the program folders are rebuilt inside the temporary directory, the manual
    // is deleted and MERVO_OPENER is cleared, so every slot starts with no manual and the default
    // opener and must create whichever it needs.
    void init() {
        QVERIFY(dir_.isValid());
        programFolders() = Folders::build(fs::path(dir_.path().toStdString()));
        manual_ = programFolders().manualFile;
        fs::remove(manual_);
        qunsetenv("MERVO_OPENER");
    }
    void cleanup() { qunsetenv("MERVO_OPENER"); }

    void aMissingManualIsSaidWithWhereItBelongs() {
        test::ScriptedDialogs dialogs;
        ManualLink link;
        link.open();
        QCOMPARE(dialogs.asked.size(), size_t(1));
        QVERIFY(dialogs.asked[0].text.starts_with("The manual was not found."));
        // The path follows a CR LF pair after the closing phrase, so the check fails if the
        // separator or the path changes.
        QVERIFY(dialogs.asked[0].text.ends_with("It belongs here:\r\n" + manual_.string()));
    }

    void anOpenerThatCannotStartIsSaidWithWhereTheManualIs() {
        fs::create_directories(manual_.parent_path());
        std::ofstream(manual_) << "%PDF-1.4";
        // The manual exists here, but the opener names a file that does not exist in the temporary
        // directory, so starting it fails and the second message is expected.
        qputenv("MERVO_OPENER", QByteArray(dir_.path().toUtf8() + "/no-such-viewer"));
        test::ScriptedDialogs dialogs;
        ManualLink link;
        link.open();
        QCOMPARE(dialogs.asked.size(), size_t(1));
        QVERIFY(dialogs.asked[0].text.starts_with("No program to open PDF files was found."));
        QVERIFY(dialogs.asked[0].text.ends_with("The manual is here:\r\n" + manual_.string()));
    }

    void anInstalledManualGoesToTheOpenerUnasked() {
#ifdef _WIN32
        QSKIP("the stand-in opener is a shell script");
#endif
        fs::create_directories(manual_.parent_path());
        std::ofstream(manual_) << "%PDF-1.4";
        const fs::path opened = fs::path(dir_.path().toStdString()) / "opened.txt";
        const fs::path opener = fs::path(dir_.path().toStdString()) / "opener.sh";
        // The script writes its first argument to opened.txt, which is how the test learns which
        // path the link handed to the opener.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << opened.string() << "'\n";
        // owner_all includes execute permission, without which the shell script could not be
        // started.
        fs::permissions(opener, fs::perms::owner_all);
        qputenv("MERVO_OPENER", QByteArray::fromStdString(opener.string()));
        test::ScriptedDialogs dialogs;
        ManualLink link;
        link.open();
        QVERIFY(dialogs.asked.empty());
        // The opener runs as its own process, so the file may appear later; the size check avoids
        // reading the file after the redirection has created it but before printf has written to
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(opened) && fs::file_size(opened) > 0, 5000);
        std::string line;
        std::getline(std::ifstream(opened), line);
        QCOMPARE(line, manual_.string());
    }

private:
    QTemporaryDir dir_;
    fs::path manual_;
};

MERVO_UI_TEST(ManualLinkTest)
#include "manual_link_test.moc"
