// The main window's six global hot keys and the simulator window tools they and the main tick
// use: registered at configuration loading, unregistered by the shutdown actions.
#pragma once

#include "desktop/hot_keys.h"
#include "desktop/panel_tools.h"

#include <QObject>

#include <memory>

namespace mervo {

class TracerPage;

class SimHotKeys : public QObject {
    Q_OBJECT
public:
    SimHotKeys(TracerPage* tracer, QObject* parent = nullptr);
    ~SimHotKeys() override;

    // Registers the six keys; a key that cannot be had shows its warning.
    void registerKeys();
    void unregisterKeys();
    // The main tick: forget closed panels while connected; place new ones while the Console
    // is wanted open.
    void mainTick(bool connected, bool consoleWanted);
    // What a hot key does, by its action (also for tests and the probe).
    void run(HotKeyAction action);

private:
    TracerPage* tracer_;
    std::unique_ptr<SimWindows> windows_;
    std::unique_ptr<PanelTools> panels_;
    std::unique_ptr<HotKeyBackend> backend_;
    std::unique_ptr<HotKeys> keys_;
};

} // namespace mervo
