// Runs the framework's interpreter over a pane's text in the background. The user's code runs
// for real, so a top level that never ends must not hold anything up: the process is ended
// after a time limit, and a newer check (or a newer edit) cancels one still running.
#pragma once

#include "editor/editor_rules.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QProcess;
class QTimer;

namespace mervo {

struct SyntaxCheckOutcome {
    enum class Kind { Checked, MissingInterpreter, TimedOut, Failed } kind = Kind::Checked;
    SyntaxCheckReport report;
    std::string detail; // the interpreter's path when missing; the reason of a failure
};

struct SyntaxCheckSetup {
    std::filesystem::path interpreter; // mervo/lua/lua(.exe); the check file goes beside it
    std::filesystem::path systemFolder;
    std::filesystem::path workingFolder;
    int timeLimitMs = 5000;
};

// The setup for the program's folder table.
SyntaxCheckSetup programSyntaxCheckSetup();

class SyntaxChecker : public QObject {
    Q_OBJECT
public:
    explicit SyntaxChecker(QObject* parent = nullptr);
    ~SyntaxChecker() override;
    void setSetup(SyntaxCheckSetup s) { setup_ = std::move(s); }
    const SyntaxCheckSetup& setup() const { return setup_; }

    // Starts a check of `text` (the pane's text, UTF-8), whose messages name `fileName`; a
    // check still running is cancelled first. The check file is built and written on a worker
    // thread, so a large file holds up no keystroke. A missing interpreter is answered at once
    // (finished is emitted before this returns).
    void start(std::shared_ptr<const std::string> text, std::string fileName);
    // Ends a running check without a result.
    void cancel();
    bool running() const { return process_ != nullptr || job_ != nullptr; }

signals:
    void finished(const mervo::SyntaxCheckOutcome& outcome);

private:
    struct Job;
    void written(const std::shared_ptr<Job>& job);
    void processEnded();
    void cleanUp();

    SyntaxCheckSetup setup_;
    std::shared_ptr<Job> job_; // the check file being written
    std::string fileName_;
    QProcess* process_ = nullptr;
    QTimer* limit_ = nullptr;
    std::filesystem::path checkFile_;
    QByteArray output_;
    bool timedOut_ = false;
};

} // namespace mervo
