// Entering the MCP and CDU pages of a module whose files assign every slot of every mode,
// offscreen: the first entry builds the page and loads its pictures, a later one reuses them.
// Both open the aircraft's file as entering does and rebuild the action menu; BM_VriConfigLoad
// beside them is the file's own share. Freeing a page is not entering it: the program keeps its
// pages to the end, so the first-entry benchmarks free theirs outside the timing.
#include "modules/ui/action_menu_view.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "vri/ui/cdu_page.h"
#include "vri/ui/mcp_page.h"
#include "vri/vri_config.h"

#include <QApplication>
#include <QPixmapCache>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

using namespace mervo;
using namespace mervo::vri;
namespace fs = std::filesystem;

namespace {

constexpr const char* kModule = "Boeing 737-800";

struct PageFiles {
    fs::path root = fs::temp_directory_path() / "mervo-bench-vri-pages" / "Modules";

    PageFiles() {
        fs::remove_all(root.parent_path());
        fs::create_directories(root.parent_path());
        const fs::path source = fs::path(__FILE__).parent_path().parent_path();
        fs::copy(source / "share/demo/Prepar3D v5/Modules", root, fs::copy_options::recursive);
        std::error_code ec;
        for (const fs::path& pictures :
             {fs::current_path() / "pictures", source / "build" / "pictures"})
            if (fs::exists(pictures / "mcp", ec)) {
                fs::copy(pictures, root / "mervo/data/images",
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
                break;
            }
    }

    // The folder table and the panel settings of this folder, with every slot assigned.
    void use() {
        programFolders() = Folders::build(root);
        VriConfig& c = vriConfig();
        c = VriConfig();
        c.mcpEnabled = true;
        c.panelType = 2;
        c.setAircraftPaths(kModule, 2);
        int n = 0;
        for (int b = 1; b <= 4; ++b) {
            const auto& defs = blockSlots(Family::Boeing, b);
            for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m) {
                c.ident(Family::Boeing, b, m) = "B738";
                for (size_t i = 0; i < defs.size(); ++i)
                    if (defs[i].onType(2))
                        c.slot(Family::Boeing, b, m, i).value =
                            "Bench function " + std::to_string(n++);
            }
        }
        c.VRIConfigSave(2, false);
        c.cduEnabled = true;
        for (size_t i = 1; i < c.cdu.size(); ++i)
            c.cdu[i].value = "Bench key " + std::to_string(i);
        c.cdu[0].value = "B738";
        c.CDUConfigSave(false);
        ModuleSelection& s = currentModule();
        s.moduleName = kModule;
        s.selectedText = std::string("  ") + kModule;
    }
};

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "mervo_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives to the end of the program
}

// The other benchmarks keep their folder table.
struct Restore {
    Folders folders = programFolders();
    ModuleSelection module = currentModule();
    ~Restore() {
        programFolders() = folders;
        currentModule() = module;
        vriConfig() = VriConfig();
    }
};

// The page built and entered for the first time, pictures included: the page's own and Qt's,
// which QPixmap::load keeps as well. Freeing the page, which the program never does, is not timed.
template <class Page, bool (Page::*enter)()> void enterFirstTime(benchmark::State& state) {
    ensureApplication();
    Restore restore;
    PageFiles files;
    files.use();
    for (auto _ : state) {
        clearPanelPixmaps();
        QPixmapCache::clear();
        auto page = std::make_unique<Page>();
        page->resize(890, 690);
        if (!((*page).*enter)()) {
            state.SkipWithError("the page was not entered");
            break;
        }
        benchmark::DoNotOptimize(page->currentLabel());
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents(); // what the pages posted goes with them
        state.ResumeTiming();
    }
}

void BM_EnterMcpPage(benchmark::State& state) {
    enterFirstTime<McpPage, &McpPage::GotoVRI>(state);
}
BENCHMARK(BM_EnterMcpPage)->Unit(benchmark::kMillisecond);

void BM_ReenterMcpPage(benchmark::State& state) {
    ensureApplication();
    Restore restore;
    PageFiles files;
    files.use();
    McpPage page;
    page.resize(890, 690);
    page.GotoVRI();
    for (auto _ : state)
        benchmark::DoNotOptimize(page.GotoVRI());
}
BENCHMARK(BM_ReenterMcpPage)->Unit(benchmark::kMillisecond);

void BM_EnterCduPage(benchmark::State& state) {
    enterFirstTime<CduPage, &CduPage::GotoCDU>(state);
}
BENCHMARK(BM_EnterCduPage)->Unit(benchmark::kMillisecond);

void BM_ReenterCduPage(benchmark::State& state) {
    ensureApplication();
    Restore restore;
    PageFiles files;
    files.use();
    CduPage page;
    page.resize(890, 690);
    page.GotoCDU();
    for (auto _ : state)
        benchmark::DoNotOptimize(page.GotoCDU());
}
BENCHMARK(BM_ReenterCduPage)->Unit(benchmark::kMillisecond);

// The MCP file of the same module, loaded alone.
void BM_McpPageFileLoad(benchmark::State& state) {
    Restore restore;
    PageFiles files;
    files.use();
    VriConfig& c = vriConfig();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.VRIConfigLoad(2, c.paths.mcpFile, false));
}
BENCHMARK(BM_McpPageFileLoad)->Unit(benchmark::kMillisecond);

} // namespace
// The two shares of an entry that are not the page's: opening the file and the menu.
namespace {

void BM_OpenMcpForAircraft(benchmark::State& state) {
    Restore restore;
    PageFiles files;
    files.use();
    for (auto _ : state)
        vriConfig().openMcpForAircraft(kModule, 2);
}
BENCHMARK(BM_OpenMcpForAircraft)->Unit(benchmark::kMillisecond);

void BM_McpActionMenuRebuild(benchmark::State& state) {
    ensureApplication();
    Restore restore;
    PageFiles files;
    files.use();
    for (auto _ : state)
        actionMenuHub().aircraftMenuLoader(MenuPage::Mcp);
}
BENCHMARK(BM_McpActionMenuRebuild)->Unit(benchmark::kMillisecond);

} // namespace
