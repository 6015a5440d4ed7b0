/*
 * Checks a pane's Lua text by running an external interpreter over it in two stages. First a
 * worker thread builds the check file text with syntaxCheckFileTextOf and writes it to a temporary
 * file beside the interpreter. A queued call back on the GUI thread then hands that file to
 * written, which starts a QProcess with merged output and a single-shot time limit. processEnded
 * turns the end of the run into a SyntaxCheckOutcome and emits finished; cleanUp always deletes
 * the process and the check file. The current check is the Job held in job_, and cancel, the
 * destructor and a new start all go through cancel.
 */
#include "editor/ui/syntax_checker.h"

#include "state/folders.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "util/ui/qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace mervo {
SyntaxCheckSetup programSyntaxCheckSetup() {
    const Folders& f = programFolders();
    SyntaxCheckSetup s;
#ifdef _WIN32
    // Only the interpreter's file name depends on the platform; timeLimitMs keeps its default of
    // 5000.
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
    // On timeout the flag is set before the kill, so the finished signal the kill causes is
    // reported by processEnded as TimedOut and not as a normal run.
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

// Shared by the checker and the worker that writes the check file. A cancel and the worker's
// write take the lock in turn: once cancelled, no file is left behind by either side.
struct SyntaxChecker::Job {
    std::mutex mutex;
    bool cancelled = false;     // set on the GUI thread only
    std::filesystem::path file; // the check file once written
    std::string error;          // why it could not be written
    // Dereferenced only by the queued call, and only after it has seen that the job is not
    // cancelled.
    SyntaxChecker* owner = nullptr;
};

void SyntaxChecker::start(std::shared_ptr<const std::string> text, std::string fileName) {
    // Cancelling first leaves no job or process behind, so at most one check is ever in flight.
    cancel();
    std::error_code ec;
    // The interpreter is checked before anything else. When it is missing, finished fires
    // synchronously and fileName_ keeps its old value.
    if (!std::filesystem::is_regular_file(setup_.interpreter, ec)) {
        SyntaxCheckOutcome o;
        o.kind = SyntaxCheckOutcome::Kind::MissingInterpreter;
        o.detail = text::pathToUtf8(setup_.interpreter);
        emit finished(o);
        return;
    }
    fileName_ = std::move(fileName);
    auto job = std::make_shared<Job>();
    job->owner = this;
    // job_ is how written tells the current check from an older one whose queued call arrives
    // late.
    job_ = job;
    // The worker gets its own copies of the folder and pattern, so it never reads the checker's
    // members from another thread.
    const std::filesystem::path systemFolder = setup_.systemFolder;
    // A name of its own beside the interpreter: two windows or a crash never share one file.
    const QString pattern = qpath(setup_.interpreter.parent_path() / "tmp-XXXXXX.lua");
    QThreadPool::globalInstance()->start([job, text, systemFolder, pattern] {
        // The content is built before the lock is taken, so a cancel on the GUI thread waits only
        // for the write itself.
        const std::string content = syntaxCheckFileTextOf(*text, systemFolder);
        {
            // Under the lock a cancel either comes first, and nothing is written, or comes after,
            // and sees job->file and removes it.
            std::lock_guard lock(job->mutex);
            if (job->cancelled)
                return;
            QTemporaryFile file(pattern);
            // The file must outlive this QTemporaryFile so the interpreter can read it; cleanUp or
            // cancel removes it later.
            file.setAutoRemove(false);
            // A short write counts as a failure just like a failed open.
            const bool ok = file.open() && file.write(content.data(), qint64(content.size())) ==
                                               qint64(content.size());
            if (ok) {
                file.close();
                job->file = text::utf8ToPath(file.fileName().toStdString());
            } else {
                job->error =
                    "The check file cannot be written: " + file.errorString().toStdString();
                // A file that was created but not fully written is removed at once, leaving only
                // the error text.
                if (!file.fileName().isEmpty())
                    file.remove();
            }
        }
        // Back on the GUI thread; the checker is there as long as the job is not cancelled
        // (its destructor cancels it, on that thread).
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [job] {
                    bool cancelled = false;
                    {
                        std::lock_guard lock(job->mutex);
                        cancelled = job->cancelled;
                    }
                    if (!cancelled)
                        job->owner->written(job);
                },
                Qt::QueuedConnection);
    });
}

void SyntaxChecker::written(const std::shared_ptr<Job>& job) {
    // Only the job still held in job_ goes on; for any other job the call ends here.
    if (job != job_)
        return;
    job_.reset();
    if (!job->error.empty()) {
        SyntaxCheckOutcome o;
        o.kind = SyntaxCheckOutcome::Kind::Failed;
        o.detail = job->error;
        emit finished(o);
        return;
    }
    // The file moves from the job to checkFile_, so from here only cleanUp removes it.
    checkFile_ = job->file;
    job->file.clear();

    output_.clear();
    timedOut_ = false;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setWorkingDirectory(QDir::rootPath());
    connect(process_, &QProcess::readyRead, this, [this] { output_ += process_->readAll(); });
    connect(process_, &QProcess::finished, this, [this] { processEnded(); });
    // A failed start is the one error handled here, because QProcess emits no finished signal
    // after FailedToStart; a crash still ends through finished.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            processEnded();
    });
    // An argument list: the paths reach the interpreter as they are, no shell reads them.
    process_->start(qpath(setup_.interpreter), {qpath(checkFile_)});
    // The timer starts only once the process has been asked to start, so the limit covers the run
    // itself and not the file writing.
    limit_->start(setup_.timeLimitMs);
}

void SyntaxChecker::processEnded() {
    // Both the finished and error signals lead here; after cleanUp has cleared process_, a second
    // call does nothing.
    if (!process_)
        return;
    limit_->stop();
    // Output still buffered when the process ends is collected, so the report sees all of it.
    output_ += process_->readAll();
    SyntaxCheckOutcome o;
    if (timedOut_) {
        o.kind = SyntaxCheckOutcome::Kind::TimedOut;
    } else if (process_->error() == QProcess::FailedToStart) {
        o.kind = SyntaxCheckOutcome::Kind::Failed;
        o.detail = "The interpreter cannot be started: " + process_->errorString().toStdString();
    } else {
        // The merged output goes to interpretCheckOutput with the check file's name and path, the
        // working folder and the pane's file name.
        SyntaxCheckContext c;
        c.checkFileName = text::pathToUtf8(checkFile_.filename());
        c.checkFilePath = text::pathToUtf8(checkFile_);
        c.workingFolder = text::pathToUtf8(setup_.workingFolder);
        c.fileName = fileName_;
        o.report = interpretCheckOutput(output_.toStdString(), c);
    }
    // Cleaning up before emitting makes running() false inside any slot, so a slot can start the
    // next check at once.
    cleanUp();
    emit finished(o);
}

void SyntaxChecker::cancel() {
    if (job_) {
        // Holding the lock means the worker is not halfway through a write. A file already written
        // but not yet taken by written is removed here.
        std::lock_guard lock(job_->mutex);
        job_->cancelled = true;
        std::error_code ec;
        if (!job_->file.empty())
            std::filesystem::remove(job_->file, ec);
        job_->file.clear();
    }
    job_.reset();
    if (!process_)
        return;
    limit_->stop();
    // Disconnecting before the kill keeps its finished signal from reaching processEnded, so a
    // cancel emits no result.
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(1000);
    cleanUp();
}

void SyntaxChecker::cleanUp() {
    if (process_) {
        process_->disconnect(this);
        // deleteLater is used because cleanUp may run from a slot of this very process's own
        // signal.
        process_->deleteLater();
        process_ = nullptr;
    }
    std::error_code ec;
    // Errors go into ec, so a file already gone does not throw.
    if (!checkFile_.empty())
        std::filesystem::remove(checkFile_, ec);
    checkFile_.clear();
}

} // namespace mervo
