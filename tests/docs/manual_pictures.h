// The manual's pictures and the program's files that make what each shows. When the pictures
// are taken, the journey records a digest of each of those files (`kPictureStamp` beside the
// pictures); a file whose content differs from its record changed after its picture was
// taken. Content, not commit times: a picture taken again that comes out the same, a merge,
// or a clone without history all tell the truth.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mervo::manual {

inline const std::map<std::string, std::vector<std::string>> kPictureSources = {
    {"main-window.png", {"src/app/ui/main_window.cpp", "src/modules/ui/module_bar.cpp"}},
    {"start-page.png",
     {"src/app/ui/main_window.cpp", "src/hid/ui/hid_setup_page.cpp", "src/vri/ui/vri_summary.cpp"}},
    {"setup-mervo.png", {"src/app/ui/main_window.cpp"}},
    {"hid-setup.png", {"src/hid/ui/hid_setup_page.cpp"}},
    {"vri-setup.png", {"src/vri/ui/vri_setup_page.cpp", "src/vri/ui/preset_group.cpp"}},
    {"maintenance.png", {"src/maintenance/ui/maintenance_page.cpp"}},
    {"joystick-page.png", {"src/hid/ui/joystick_page.cpp", "src/hid/ui/assignment_model.cpp"}},
    {"mcp-page.png",
     {"src/vri/ui/mcp_page.cpp", "src/vri/ui/panel_page.cpp", "src/vri/panel_layout.cpp"}},
    {"action-menu.png", {"src/modules/ui/action_menu_view.cpp"}},
    {"cdu-page.png", {"src/vri/ui/cdu_page.cpp", "src/vri/ui/panel_page.cpp"}},
    {"module-dialog.png", {"src/modules/ui/new_module_dialog.cpp"}},
    {"console.png", {"src/console/ui/console_window.cpp"}},
    {"editor.png", {"src/editor/ui/editor_window.cpp", "src/editor/ui/editor_pane.cpp"}},
    {"tracer.png", {"src/console/ui/tracer_page.cpp"}},
};

inline const char* const kPictureStamp = "sources.stamp";

// FNV-1a over the file's bytes, as 16 hex digits; empty when it cannot be read.
inline std::string fileDigest(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    uint64_t h = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        h ^= uint8_t(*it);
        h *= 1099511628211ull;
    }
    char out[17];
    for (int i = 15; i >= 0; --i, h >>= 4)
        out[i] = "0123456789abcdef"[h & 15];
    out[16] = 0;
    return out;
}

// One line per source file: "<digest> <path relative to the source root>".
inline std::string pictureStamp(const std::filesystem::path& sourceRoot) {
    std::set<std::string> files;
    for (const auto& [picture, sources] : kPictureSources)
        files.insert(sources.begin(), sources.end());
    std::string stamp;
    for (const auto& f : files)
        stamp += fileDigest(sourceRoot / f) + " " + f + "\n";
    return stamp;
}

// The stamp's lines as path -> digest.
inline std::map<std::string, std::string> readPictureStamp(const std::string& stamp) {
    std::map<std::string, std::string> digests;
    std::istringstream in(stamp);
    std::string digest, path;
    while (in >> digest && std::getline(in >> std::ws, path))
        digests[path] = digest;
    return digests;
}

} // namespace mervo::manual
