// The journal of an interrupted restore or install, read at the next start before anything
// else touches the working folder: any bytes give a journal or none, and a journal that was
// read is written and reads back the same.
#include "fuzz_support.h"

#include "maintenance/tree_swap.h"

using namespace mervo;
using namespace mervo::maintenance;

namespace {

bool sameJournal(const Journal& a, const Journal& b) {
    return a.kind == b.kind && a.phase == b.phase && a.source == b.source &&
           a.program == b.program && a.clear == b.clear;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = fuzz::asText(data, size);
    const auto journal = parseJournal(bytes);
    if (!journal)
        return 0;
    FUZZ_CHECK(journal->kind == "restore" || journal->kind == "install", journal->kind);
    const std::string written = journalText(*journal);
    const auto again = parseJournal(written);
    FUZZ_CHECK(again && sameJournal(*journal, *again), written);
    FUZZ_CHECK(journalText(*again) == written, written);
    return 0;
}
