// The program's windows, created once at start-up in a fixed order.
#pragma once

namespace mervo {

class MainWindow;
class ViewerWindow;
class InputDialog;
class MacrosWindow;
class SimControlsWindow;
class NewModuleDialog;
class EditorWindow;
class ConsoleWindow;

struct AppWindows {
    MainWindow* main = nullptr;
    ViewerWindow* viewer = nullptr;
    InputDialog* input = nullptr;
    MacrosWindow* macros = nullptr;
    SimControlsWindow* fsxControls = nullptr;
    NewModuleDialog* newModule = nullptr;
    EditorWindow* editor = nullptr;
    ConsoleWindow* console = nullptr;
};

AppWindows& appWindows();

} // namespace mervo
