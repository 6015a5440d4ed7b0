// A probe inside the running program for the journey tests: it measures how long the GUI
// thread goes without answering and lets a test read and drive the real widgets.
//
// Started only when MERVO_PROBE names a local socket path (on Windows: the file to which it
// writes its loopback port and the token a client sends first, "hello <token>"). The socket
// takes one command per line and answers one line ("ok ..." or "err ..."); it is served on
// the probe's own threads, so `lag` is answered even while the GUI thread is blocked.
// Commands that touch widgets run on the GUI thread and answer "busy" when it does not get to
// them in time.
//
//   lag                  ok <longest ms> at <ms since start> during <mark>
//   lag-reset            forget the longest wait so far
//   mark <text>          names the step that follows (reported with the lag)
//   ping                 answered by the GUI thread
//   get <name>           ok enabled=0|1 visible=0|1 checked=0|1 index=N count=N text=...
//                        (a list or grid: index is its current row, count its rows, text the
//                        current row's first cell)
//   items <name>         the entries of a combo box, tab-separated
//   click <name>         mouse press and release on the widget's centre (on a check box: its box)
//   select <name> <text> chooses a combo box entry as a user does (text as shown, or trimmed)
//   key <sequence>       key presses to the active window ("Ctrl+Alt+R"); with none active,
//                        the main window is activated first
//   close                closes the main window as its close button does
//   windows              visible top-level windows, tab-separated: class|name|title|modal|
//                        the text of a message box
//   button <text>        clicks a button of the active dialog
//   grab <file>          saves a picture of the main window (for the README's screenshots)
//   shot <file> <window> [widget ...]
//                        saves a picture of a window ("main", "active" or a window's name)
//                        with numbered callouts on the named widgets (the manual's pictures);
//                        tabs in place of spaces when the file name holds spaces
#pragma once

#include <memory>
#include <string>

namespace mervo {

class GuiProbe {
public:
    // Starts the probe when MERVO_PROBE is set; nullptr otherwise. Needs the application.
    static std::unique_ptr<GuiProbe> startFromEnvironment();

    explicit GuiProbe(const std::string& socketPath);
    ~GuiProbe();
    GuiProbe(const GuiProbe&) = delete;
    GuiProbe& operator=(const GuiProbe&) = delete;

    bool listening() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace mervo
