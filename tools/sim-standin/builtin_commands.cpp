// The scenario commands every stand-in has.
#include "control.h"
#include "framework.h"
#include "standin.h"

namespace standin {

namespace {

// Parses a[0] as the offset and a[1] as the size, so the caller must have checked that there are
// at least two arguments. The size must be 1 to maxSize. The range test is done on 32-bit casts of
// the values. The separate o > 0xFFFF check still rejects an offset whose cast would wrap back
// into range.
bool offsetAndSize(const ControlArgs& a, std::ostream& out, uint32_t& offset, uint32_t& size,
                   uint32_t maxSize) {
    unsigned long long o = 0, n = 0;
    if (!parseNumber(a[0], o) || !parseNumber(a[1], n)) {
        out << "offset and size must be numbers (decimal or 0x...)\n";
        return false;
    }
    if (n == 0 || n > maxSize) {
        out << "size must be 1 to " << maxSize << "\n";
        return false;
    }
    if (!mervo::OffsetSpace::inRange(static_cast<uint32_t>(o), static_cast<uint32_t>(n)) ||
        o > 0xFFFF) {
        out << "offset range beyond 64 KiB\n";
        return false;
    }
    offset = static_cast<uint32_t>(o);
    size = static_cast<uint32_t>(n);
    return true;
}

// Rejoins the arguments from index from onward with single spaces, so any original spacing is
// lost. If from is at or past the end, the result is empty.
std::string joined(const ControlArgs& a, size_t from = 0) {
    std::string s;
    for (size_t i = from; i < a.size(); ++i) {
        if (i > from)
            s += ' ';
        s += a[i];
    }
    return s;
}

// A path with spaces must reach this command as one argument, because exactly one is accepted. The
// convention for every handler here is 0 for success and 2 for a usage or number error.
const ControlCommandRegistrar
    loadAircraft({"load-aircraft", "load-aircraft PATH",
                  "loads an aircraft: its path goes to 0x3C00 (relative to the simulator folder)",
                  [](Standin& s, const ControlArgs& a, std::ostream& out) {
                      if (a.size() != 1) {
                          out << "usage: load-aircraft PATH\n";
                          return 2;
                      }
                      s.loadAircraft(a[0]);
                      return 0;
                  }});

// Shared by "set" and "set-offset", which are registered below under their two names.
int setOffset(Standin& s, const ControlArgs& a, std::ostream& out) {
    if (a.size() != 3) {
        out << "usage: set OFFSET SIZE VALUE\n";
        return 2;
    }
    uint32_t offset = 0, size = 0;
    if (!offsetAndSize(a, out, offset, size, 8))
        return 2;
    unsigned long long v = 0;
    if (!parseNumber(a[2], v)) {
        out << "value must be a number (decimal or 0x...)\n";
        return 2;
    }
    uint8_t bytes[8];
    // The value is split into eight little-endian bytes, and writeOffset takes only the first size
    // of them. Higher bytes are dropped: 0x1234 with size 1 writes 0x34.
    for (uint32_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    s.writeOffset(offset, size, bytes);
    return 0;
}

const ControlCommandRegistrar set({"set", "set OFFSET SIZE VALUE",
                                   "writes an unsigned value of 1 to 8 bytes", setOffset});
const ControlCommandRegistrar setOffsetAlias({"set-offset", "set-offset OFFSET SIZE VALUE",
                                              "the same as set", setOffset});

// Everything from the third argument on is the text, so it may contain spaces. The width may be as
// large as the whole offset space.
const ControlCommandRegistrar setText({"set-text", "set-text OFFSET WIDTH TEXT",
                                       "writes a zero-padded 8-bit text of WIDTH bytes",
                                       [](Standin& s, const ControlArgs& a, std::ostream& out) {
                                           if (a.size() < 3) {
                                               out << "usage: set-text OFFSET WIDTH TEXT\n";
                                               return 2;
                                           }
                                           uint32_t offset = 0, width = 0;
                                           if (!offsetAndSize(a, out, offset, width,
                                                              mervo::OffsetSpace::Size))
                                               return 2;
                                           std::string text = joined(a, 2);
                                           std::vector<uint8_t> bytes(width, 0);
                                           // At most width - 1 characters are copied, so the last
                                           // byte stays zero. Width 4 with "ABCDE" writes "ABC"
                                           // followed by a zero.
                                           for (size_t i = 0; i < text.size() && i + 1 < width; ++i)
                                               bytes[i] = static_cast<uint8_t>(text[i]);
                                           s.writeOffset(offset, width, bytes.data());
                                           return 0;
                                       }});

const ControlCommandRegistrar get({"get", "get OFFSET SIZE",
                                   "prints an unsigned value of 1 to 8 bytes in decimal",
                                   [](Standin& s, const ControlArgs& a, std::ostream& out) {
                                       if (a.size() != 2) {
                                           out << "usage: get OFFSET SIZE\n";
                                           return 2;
                                       }
                                       uint32_t offset = 0, size = 0;
                                       if (!offsetAndSize(a, out, offset, size, 8))
                                           return 2;
                                       out << s.offsets().value(offset, size) << "\n";
                                       return 0;
                                   }});

const ControlCommandRegistrar
    getText({"get-text", "get-text OFFSET WIDTH", "prints an 8-bit text up to its first zero",
             [](Standin& s, const ControlArgs& a, std::ostream& out) {
                 if (a.size() != 2) {
                     out << "usage: get-text OFFSET WIDTH\n";
                     return 2;
                 }
                 uint32_t offset = 0, width = 0;
                 if (!offsetAndSize(a, out, offset, width, mervo::OffsetSpace::Size))
                     return 2;
                 // The width is checked like set-text's, then the text is read from the offset
                 // store.
                 out << s.offsets().text(offset, width) << "\n";
                 return 0;
             }});

const ControlCommandRegistrar logLine({"log", "log TEXT",
                                       "adds a time-stamped line to FSUIPC's log",
                                       [](Standin& s, const ControlArgs& a, std::ostream&) {
                                           // With no arguments this writes an empty line. Missing
                                           // text is not treated as a usage error.
                                           s.log().line(joined(a));
                                           return 0;
                                       }});

const ControlCommandRegistrar command({"command", "command TEXT",
                                       "runs a framework command as if it came through the mailbox",
                                       [](Standin& s, const ControlArgs& a, std::ostream&) {
                                           // The whole argument list is rejoined into one command
                                           // line for the framework.
                                           s.framework().runCommand(joined(a));
                                           return 0;
                                       }});

const ControlCommandRegistrar lua({"lua-control", "lua-control TEXT",
                                   "runs a Lua plug-in control (\"Lua mervo\", \"LuaKill mervo\")",
                                   [](Standin& s, const ControlArgs& a, std::ostream&) {
                                       s.luaControl(joined(a));
                                       return 0;
                                   }});

const ControlCommandRegistrar
    status({"status", "status", "prints the log file, the endpoint and the loaded aircraft",
            [](Standin& s, const ControlArgs&, std::ostream& out) {
                // The aircraft path is read back from the same offset area that load-aircraft
                // fills.
                out << "log: " << s.log().path().string() << "\n"
                    << "endpoint: " << s.ipc().socketPath().string() << "\n"
                    << "aircraft: " << s.offsets().text(offs::AircraftPath, offs::PathWidth) << "\n"
                    << "framework: " << (s.framework().running() ? "running" : "stopped") << "\n"
                    << "batches: " << s.ipc().batches() << "\n";
                return 0;
            }});

const ControlCommandRegistrar stop({"stop", "stop", "ends the running stand-in",
                                    [](Standin& s, const ControlArgs&, std::ostream&) {
                                        s.stop();
                                        return 0;
                                    }});

} // namespace

} // namespace standin

namespace standin {
namespace {

const ControlCommandRegistrar lvar({"lvar", "lvar NAME [VALUE]",
                                    "prints an LVar, or sets it (creating it when new)",
                                    [](Standin& s, const ControlArgs& a, std::ostream& out) {
                                        if (a.empty() || a.size() > 2) {
                                            out << "usage: lvar NAME [VALUE]\n";
                                            return 2;
                                        }
                                        std::string name = a[0];
                                        // A leading one-letter prefix such as "L:" is stripped, so
                                        // "L:FOO" and "FOO" name the same LVar. A bare "L:" of
                                        // length 2 is kept as it is.
                                        if (name.size() > 2 && name[1] == ':')
                                            name = name.substr(2);
                                        // With one argument the LVar is only read. A missing LVar
                                        // returns 1, setting it apart from usage errors (2).
                                        if (a.size() == 1) {
                                            auto it = s.framework().lvars().find(name);
                                            if (it == s.framework().lvars().end()) {
                                                out << "no such LVar: " << name << "\n";
                                                return 1;
                                            }
                                            out << it->second << "\n";
                                            return 0;
                                        }
                                        char* end = nullptr;
                                        const double v = std::strtod(a[1].c_str(), &end);
                                        // strtod accepts an empty string by leaving end on its
                                        // terminating zero, so emptiness is checked separately. A
                                        // trailing non-numeric character is rejected.
                                        if (a[1].empty() || *end != 0) {
                                            out << "value must be a number\n";
                                            return 2;
                                        }
                                        s.framework().setLvar(name, v);
                                        return 0;
                                    }});

} // namespace
} // namespace standin
