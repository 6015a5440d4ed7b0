// The module dialog refilters its aircraft folder list on every typed character, so the
// filter must cost about what a plain case-insensitive substring scan of the same names does.
#include "modules/aircraft_pool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

// Folder names shaped like a large installation's: maker, type, variant, livery.
std::vector<std::string> folderNames(size_t n) {
    static const char* makers[] = {"Boeing",  "Airbus",  "Beech",    "Cessna", "Bombardier",
                                   "Embraer", "Douglas", "Lockheed", "Piper",  "Bell"};
    static const char* types[] = {"737-800", "A320neo",      "King Air 350", "172 Skyhawk",
                                  "CRJ700",  "E175",         "DC-3",         "C-130",
                                  "J-3 Cub", "206 JetRanger"};
    static const char* liveries[] = {"House",      "KLM",   "Lufthansa", "United", "Qantas",
                                     "Air France", "Delta", "Cargo",     "Navy",   "Private"};
    std::mt19937 rng(7);
    std::vector<std::string> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i)
        names.push_back(std::string(makers[rng() % 10]) + " " + types[rng() % 10] + " " +
                        liveries[rng() % 10] + " " + std::to_string(i));
    return names;
}

// The user has typed "boe" and now types "i".
constexpr const char* kTyped = "boei";

void BM_AircraftFilter2000(benchmark::State& state) {
    const auto pool = folderNames(2000);
    for (auto _ : state) {
        auto shown = mervo::filterAircraftPool(pool, kTyped);
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pool.size()));
}
BENCHMARK(BM_AircraftFilter2000);

void BM_SubstringScan2000(benchmark::State& state) {
    const auto pool = folderNames(2000);
    const std::string needle = kTyped;
    for (auto _ : state) {
        size_t hits = 0;
        for (const auto& name : pool)
            hits += std::search(name.begin(), name.end(), needle.begin(), needle.end(),
                                [](char a, char b) {
                                    return std::tolower(static_cast<unsigned char>(a)) ==
                                           std::tolower(static_cast<unsigned char>(b));
                                }) != name.end();
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pool.size()));
}
BENCHMARK(BM_SubstringScan2000);

} // namespace
