// Panel type conversion: the same aircraft assignments for another MCP Combo model. Between the
// two Boeing types it is a rename of every entry key; from Boeing to Airbus a table of matching
// controls carries what has a counterpart, and the rest of the Airbus file keeps its values.
#pragma once

#include "vri/vri_config.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace mervo::vri {

// The Boeing (type 2) to Airbus (type 3) table of 50 records; unused records have flag false.
const std::array<VRIMatch, kVriMatchCount>& vriMatchTable();

// Where a conversion went: the files written and the slots that had no counterpart.
struct ConversionReport {
    std::vector<std::filesystem::path> written;
    std::vector<std::string> unmatched; // "EFIS mode 1 FPV: AP HDG inc"
};

// Replaces type `to`'s file (types 1 and 2) with type `from`'s file under the other keys; false
// when the current MCP file is the Airbus one or `from`'s file does not exist. The aircraft
// paths must be set for one of the two types.
bool convertBoeing(VriConfig& config, int from, int to, ConversionReport* report = nullptr);
// Writes "config-mcp2a.lua" from "config-mcp2.lua"; Airbus slots without a Boeing source keep
// their values. The page is left showing the type-2 slots.
bool convertToAirbus(VriConfig& config, ConversionReport* report = nullptr);

// Any of types 1, 2, 3 to another, as the command line offers it: the Boeing rename, the
// table forwards (from the original panel through the MCP2 file) or backwards.
bool convertType(VriConfig& config, int from, int to, ConversionReport* report = nullptr);

// The Ctrl-save of the panel page on type `type`: saves this type's file (with backup) and
// makes the other types' files from it; on type 3 only the save. `inform` shows the
// information texts. True when anything was converted; `saved` (when given) tells whether this
// type's own file was written, on which the page's edits depend.
bool propagate(VriConfig& config, int type, const std::function<void(const std::string&)>& inform,
               bool* saved = nullptr);

// The maintenance page's "Create MCP Config Files": the other types' files from the file of the
// panel type in force, as it is on disk; no messages.
bool createOtherTypeFiles(VriConfig& config, ConversionReport* report = nullptr);

// `mervo --vri-convert MODULE FROM TO` run in the FSUIPC folder `folder`: converts the module's
// MCP file of type FROM into type TO and prints the files written and the slots not carried.
// 0 done; 1 with the reason on `err`.
int runVriConvert(const std::filesystem::path& folder, const std::string& module,
                  const std::string& from, const std::string& to, std::ostream& out,
                  std::ostream& err);

// Lets opening an aircraft on a Boeing type convert from the other Boeing type's file.
void registerBoeingConversion(VriConfig& config);

} // namespace mervo::vri
