/*
 * Keeps the two control lists in function-local statics. loadSimControlLists replaces both from
 * the files named in Folders, and the accessors return references to them. The accessors return
 * the same vectors every time, so a reference taken before a reload sees the new lines. Before the
 * first load both lists are empty.
 */
#include "modules/sim_control_lists.h"

#include "util/text.h"

#include <system_error>

namespace mervo {
namespace {

std::vector<std::string>& byName() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string>& byNumber() {
    static std::vector<std::string> list;
    return list;
}

// A missing file, a failed existence check or an unreadable file all give an empty list, with no
// log line.
std::vector<std::string> readList(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return {};
    return text::readTextLines(file).value_or(std::vector<std::string>{});
}

} // namespace

const std::vector<std::string>& simControlsByName() {
    return byName();
}

const std::vector<std::string>& simControlsByNumber() {
    return byNumber();
}

void loadSimControlLists(const Folders& folders) {
    byName() = readList(folders.simControlsByNameFile);
    byNumber() = readList(folders.simControlsByNumberFile);
}

} // namespace mervo
