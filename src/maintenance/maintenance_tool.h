// The maintenance work for scripts and scheduled jobs, run in an FSUIPC folder:
// "mervo --backup TARGET", "mervo --import-module PACKAGE [--force]",
// "mervo --export-module MODULE TARGET [--zip]".
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace mervo::maintenance {

// Each prints what it did to `out` (a progress line when `progress` is true), errors to
// `err`; exit code 0 done, 1 failed.
int runBackupTool(const std::filesystem::path& working, const std::string& target,
                  uint32_t fsuipcVersion, std::ostream& out, std::ostream& err, bool progress);
int runImportTool(const std::filesystem::path& working, const std::string& package, bool force,
                  std::ostream& out, std::ostream& err);
int runExportTool(const std::filesystem::path& working, const std::string& module,
                  const std::string& target, bool zip, std::ostream& out, std::ostream& err);

// The FSUIPC version the backup name goes by without a link: FSUIPC 6 when its settings file
// is in the current folder.
uint32_t fsuipcVersionHere();

// True when standard output is a terminal (for the progress line).
bool outputIsTerminal();

} // namespace mervo::maintenance
