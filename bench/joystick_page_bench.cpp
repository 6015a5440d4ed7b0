// Filling the joystick grid's model for a large device, beside a QStandardItemModel filled with
// the same texts.
#include "hid/joystick_grid.h"
#include "hid/ui/assignment_model.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace mervo::hid;

namespace {

constexpr int kButtons = 128;
constexpr int kHats = 4;
constexpr int kIndex = 1;
constexpr const char* kDeviceId = "06A307620";

// A device of 128 buttons and 4 hats with every slot of the nine tables assigned, half of the
// press and release slots from the fallback module.
HidConfig& fullConfig() {
    static HidConfig* c = [] {
        auto* config = new HidConfig;
        std::vector<int> numbers;
        for (int n = 1; n <= kButtons; ++n)
            numbers.push_back(n);
        for (int h = 1; h <= kHats; ++h)
            for (int d = 1; d <= 8; ++d)
                numbers.push_back(hatNumber(h, d));
        for (int t = 0; t < 9; ++t)
            for (int n : numbers) {
                const std::string action =
                    "Module action " + std::to_string(t) + " " + std::to_string(n % 40);
                if (n % 2 == 0 || t % 3 == 1)
                    config->current.set(t, kIndex, n, action);
                config->defaults.set(t, kIndex, n, "Fallback " + action);
            }
        return config;
    }();
    return *c;
}

void BM_HidTreeFill(benchmark::State& state) {
    JoystickGrid grid(fullConfig());
    AssignmentModel model(grid);
    for (auto _ : state) {
        model.fill(kDeviceId, kIndex, kButtons, kHats, false);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_HidTreeFill);

void BM_StandardItemFill(benchmark::State& state) {
    // The same texts as the grid shows.
    JoystickGrid grid(fullConfig());
    grid.fill(kDeviceId, kIndex, kButtons, kHats, false);
    std::vector<QString> texts;
    for (int r = 0; r < grid.rowCount(); ++r) {
        texts.push_back(QString::fromStdString(grid.buttonText(r)));
        for (int c = 1; c < kGridColumns; ++c)
            texts.push_back(QString::fromStdString(grid.cellText(r, c)));
    }
    QStandardItemModel model;
    for (auto _ : state) {
        model.clear();
        model.setRowCount(grid.rowCount());
        model.setColumnCount(kGridColumns);
        size_t i = 0;
        for (int r = 0; r < grid.rowCount(); ++r)
            for (int c = 0; c < kGridColumns; ++c)
                model.setItem(r, c, new QStandardItem(texts[i++]));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_StandardItemFill);

} // namespace
