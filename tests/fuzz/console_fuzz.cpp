// The Console pipeline: FSUIPC's log, read from its tail through the cleaning steps, shows
// only valid UTF-8 whatever the log holds, under every option.
#include "fuzz_support.h"

#include "console/console_feed.h"
#include "console/console_line.h"
#include "log/event_log.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace mervo;

namespace {

struct CheckingView : ConsoleView {
    size_t lines = 0;
    void appendLine(std::string_view line) override {
        FUZZ_CHECK(fuzz::validUtf8(line), line);
        ++lines;
    }
    size_t lineCount() const override { return lines; }
    void removeFirstLines(size_t n) override { lines -= std::min(n, lines); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ConsoleLineOptions options;
    options.luaEvents = in.ConsumeBool();
    options.fullControlLog = in.ConsumeBool();
    options.level = in.ConsumeIntegral<uint8_t>();
    options.showMode = in.ConsumeBool();
    const bool timerDriven = in.ConsumeBool();
    std::vector<std::string> filters;
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        filters.push_back(in.ConsumeRandomLengthString(12));
    options.setFilters(filters);
    const std::string log = in.ConsumeRemainingBytesAsString();

    for (const auto& line : text::splitLines(log)) {
        const ConsoleLine out = processConsoleLine(line, options, timerDriven);
        FUZZ_CHECK(fuzz::validUtf8(out.text), out.text);
        const std::string event =
            formatControlEvent(text::decode8bit(line), options.fullControlLog);
        FUZZ_CHECK(fuzz::validUtf8(event), event);
    }

    // The same bytes through the tail reader and the feed, as the Console reads the log.
    const auto file = fuzz::scratchFolder() / "fsuipc6.log";
    fuzz::writeBytes(file, log);
    CheckingView view;
    ConsoleFeed feed(view);
    feed.options() = options;
    // The feed takes these two from the event log's settings at each read.
    eventLog().settings().luaEvents = options.luaEvents;
    eventLog().settings().level = options.level;
    if (feed.openTail(file, 1 << 20)) {
        feed.setReadingEnabled(true);
        feed.readTail(timerDriven);
        feed.closeTail();
    }
    return 0;
}
