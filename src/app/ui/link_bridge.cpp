#include "app/ui/link_bridge.h"

#include "link/framework_restart.h"
#include "link/sim_link.h"
#include "link/version_query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace mervo::linkbridge {
namespace {

// Steps of the link that wait between them; `done` runs after the last one, unless the object
// that asked for them has gone.
struct Steps {
    std::function<std::optional<uint32_t>()> advance;
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> done;
};

// Runs the due step now and each later one when its wait is over. The timers belong to the
// application object, so the steps towards FSUIPC finish even when the caller goes away.
void drive(std::shared_ptr<Steps> steps) {
    if (const std::optional<uint32_t> wait = steps->advance()) {
        QTimer::singleShot(static_cast<int>(*wait), Qt::PreciseTimer, QCoreApplication::instance(),
                           [steps] { drive(steps); });
        return;
    }
    if (steps->done && (!steps->hasContext || steps->context))
        steps->done();
}

void run(std::function<std::optional<uint32_t>()> advance, QObject* context,
         std::function<void()> done) {
    auto steps = std::make_shared<Steps>();
    steps->advance = std::move(advance);
    steps->context = context;
    steps->hasContext = context != nullptr;
    steps->done = std::move(done);
    drive(std::move(steps));
}

} // namespace

bool poll() {
    uint32_t result = 0;
    return LinkPoll(result);
}
bool connected() {
    return linkState().connected;
}
void queryVersions(QObject* context, std::function<void()> done) {
    // At start the main tick has not polled yet: open the link first, so that the versions,
    // the restart command and the restart itself reach an FSUIPC that is already running.
    uint32_t result = 0;
    if (!linkState().connected)
        LinkPoll(result);
    auto query = std::make_shared<VersionQuery>();
    query->start();
    run([query] { return query->advance(); }, context, std::move(done));
}
void selectFsuipcFiles() {
    SelectFsuipcFiles(linkState().sim64);
}
void readSimFolder() {
    ReadSimFolder();
}
bool restartFramework(QObject* context, std::function<void()> done) {
    FrameworkRestart& restart = frameworkRestart();
    if (restart.running())
        return false;
    if (!restart.start()) {
        // The link is down: nothing to restart, the caller's next steps go on.
        if (done)
            done();
        return true;
    }
    run([&restart] { return restart.advance(); }, context, std::move(done));
    return true;
}
bool restartRunning() {
    return frameworkRestart().running();
}
void pumpCommands() {
    PumpCommands();
}
void queueCommand(const std::string& cmd) {
    QueueCommand(cmd);
}
void sendCommand(const std::string& cmd) {
    SendCommand(cmd);
}
size_t queuedCommands() {
    return queuedCommandCount();
}
bool drainCommands(uint32_t maxWaitMs) {
    auto finished = [] {
        return !frameworkRestart().running() &&
               (queuedCommandCount() == 0 || !linkState().connected);
    };
    PumpCommands();
    if (finished())
        return queuedCommandCount() == 0;
    // A restart under way holds the queue: its steps come first.
    const qint64 limit =
        qint64(maxWaitMs) + (frameworkRestart().running() ? qint64(restartDurationMs()) : 0);
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        PumpCommands();
        if (finished() || elapsed.elapsed() >= limit)
            loop.quit();
    });
    tick.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return queuedCommandCount() == 0;
}
std::string aircraftPath() {
    return linkState().aircraftPath;
}
void clearAircraftPath() {
    linkState().aircraftPath.clear();
}
std::string fsuipcVersionText() {
    return linkState().fsuipcVersionText;
}
std::string simFolder() {
    return linkState().simFolder;
}
std::string simBuildText() {
    return linkState().simBuildText;
}

} // namespace mervo::linkbridge
