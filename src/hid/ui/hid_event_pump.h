// Delivers the HID controller's queued events on the GUI thread, on a short timer, so that
// reading devices never blocks the interface and every handler runs on the GUI thread.
#pragma once

#include <QObject>
#include <QTimer>

namespace mervo::hid {

class HidController;

class HidEventPump : public QObject {
    Q_OBJECT
public:
    explicit HidEventPump(HidController* controller, QObject* parent = nullptr,
                          int intervalMs = 10);
    void setController(HidController* controller) { controller_ = controller; }

private:
    void tick();
    HidController* controller_;
    QTimer timer_;
};

// Starts the program's HID layer: the folder table's paths, the controller the environment
// chooses (MERVO_HID), and a pump owned by `parent`. Returns the pump (nullptr without HID).
HidEventPump* startProgramHid(QObject* parent);

} // namespace mervo::hid
