#include "editor/ui/syntax_checker.h"

#include "state/folders.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "util/ui/qt_text.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

namespace mervo {
SyntaxCheckSetup programSyntaxCheckSetup() {
    const Folders& f = programFolders();
    SyntaxCheckSetup s;
#ifdef _WIN32
    s.interpreter = f.luaFolder / "lua.exe";
#else
    s.interpreter = f.luaFolder / "lua";
#endif
    s.systemFolder = f.frameworkSystemFolder;
    s.workingFolder = f.mainFolder;
    return s;
}

SyntaxChecker::SyntaxChecker(QObject* parent) : QObject(parent) {
    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, [this] {
        if (!process_)
            return;
        timedOut_ = true;
        process_->kill();
    });
}

SyntaxChecker::~SyntaxChecker() {
    cancel();
}

void SyntaxChecker::start(const std::vector<std::string>& lines) {
    cancel();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(setup_.interpreter, ec)) {
        SyntaxCheckOutcome o;
        o.kind = SyntaxCheckOutcome::Kind::MissingInterpreter;
        o.detail = text::pathToUtf8(setup_.interpreter);
        emit finished(o);
        return;
    }
    // A name of its own beside the interpreter: two windows or a crash never share one file.
    QTemporaryFile file(qpath(setup_.interpreter.parent_path() / "tmp-XXXXXX.lua"));
    file.setAutoRemove(false);
    const std::string content = syntaxCheckFileText(lines, setup_.systemFolder);
    if (!file.open() || file.write(content.data(), static_cast<qint64>(content.size())) !=
                            static_cast<qint64>(content.size())) {
        SyntaxCheckOutcome o;
        o.kind = SyntaxCheckOutcome::Kind::Failed;
        o.detail = "The check file cannot be written: " + file.errorString().toStdString();
        if (!file.fileName().isEmpty())
            file.remove();
        emit finished(o);
        return;
    }
    file.close();
    checkFile_ = text::utf8ToPath(file.fileName().toStdString());

    output_.clear();
    timedOut_ = false;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setWorkingDirectory(QDir::rootPath());
    connect(process_, &QProcess::readyRead, this, [this] { output_ += process_->readAll(); });
    connect(process_, &QProcess::finished, this, [this] { processEnded(); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            processEnded();
    });
    // An argument list: the paths reach the interpreter as they are, no shell reads them.
    process_->start(qpath(setup_.interpreter), {qpath(checkFile_)});
    limit_->start(setup_.timeLimitMs);
}

void SyntaxChecker::processEnded() {
    if (!process_)
        return;
    limit_->stop();
    output_ += process_->readAll();
    SyntaxCheckOutcome o;
    if (timedOut_) {
        o.kind = SyntaxCheckOutcome::Kind::TimedOut;
    } else if (process_->error() == QProcess::FailedToStart) {
        o.kind = SyntaxCheckOutcome::Kind::Failed;
        o.detail = "The interpreter cannot be started: " + process_->errorString().toStdString();
    } else {
        SyntaxCheckContext c;
        c.checkFileName = text::pathToUtf8(checkFile_.filename());
        c.workingFolder = text::pathToUtf8(setup_.workingFolder);
        c.separator = static_cast<char>(std::filesystem::path::preferred_separator);
        c.interpreterName = text::pathToUtf8(setup_.interpreter.filename());
        o.report = interpretCheckOutput(output_.toStdString(), c);
    }
    cleanUp();
    emit finished(o);
}

void SyntaxChecker::cancel() {
    if (!process_)
        return;
    limit_->stop();
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(1000);
    cleanUp();
}

void SyntaxChecker::cleanUp() {
    if (process_) {
        process_->disconnect(this);
        process_->deleteLater();
        process_ = nullptr;
    }
    std::error_code ec;
    if (!checkFile_.empty())
        std::filesystem::remove(checkFile_, ec);
    checkFile_.clear();
}

} // namespace mervo
