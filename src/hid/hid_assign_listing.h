// The plain-text listing of a module's joystick assignments, ‹module›-HIDAssign.txt: every
// registered device (plugged in or not), its buttons and hat positions in three shift layers,
// with the fallback module's actions where the module has none.
#pragma once

#include "hid/hid_config.h"

#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace mervo {
class Dialogs;
}

namespace mervo::hid {

// The listing's text (7-bit ASCII, CR LF) for `module`, from the registry of `config` and the
// two sets as saved; `when` is the creation time shown in the header.
std::string hidAssignmentListing(const HidRegistry& registry, const AssignmentSet& module,
                                 const AssignmentSet& fallback, std::string_view moduleName,
                                 std::string_view version, const std::tm& when);

// ModulesFolder\<module>\<module>-HIDAssign.txt
std::filesystem::path hidAssignListPath(const std::filesystem::path& modulesFolder,
                                        std::string_view moduleName);

enum class ListingResult { NoModule, BadName, Kept, WriteFailed, Written };

// "List HID Assignments" for the module of a selector text: reads the module's and the
// fallback's files as saved (the store and its unsaved edits stay as they are) and writes the
// listing. With `ask` the existing file is overwritten only when the user says so, and the
// outcome is shown in a message; without, it is overwritten silently. `written` gets the path.
ListingResult listHidAssignments(const HidConfig& config,
                                 const std::filesystem::path& modulesFolder,
                                 const std::string& selectorText, bool ask, Dialogs& dialogs,
                                 std::filesystem::path* written = nullptr);

// `mervo --hid-assign-list "<module>"` in the FSUIPC folder `mainFolder`: writes the listing,
// prints its path and returns 0; 1 with a message when the module does not exist or the file
// cannot be written.
int runHidAssignList(const std::string& module, const std::filesystem::path& mainFolder,
                     std::ostream& out, std::ostream& err);

} // namespace mervo::hid
