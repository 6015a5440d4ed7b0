// A copy of the demo's FSUIPC folder (templates included) for the panel tests, with the
// program's folder table and panel configuration set to it.
#pragma once

#include "state/folders.h"
#include "support/temp_dir.h"
#include "vri/vri_config.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace mervo::test {

// Member order matters. modules is built from dir, and saved captures the program's folders before
// the constructor replaces them, so the destructor can put them back and reset the panel
// configuration.
struct VriFolder {
    TempDir dir;
    std::filesystem::path modules = dir.path() / "Modules";
    Folders saved = programFolders();

    // type becomes the panel type, 2 by default. MCP and CDU are both enabled on a fresh
    // configuration.
    explicit VriFolder(int type = 2) {
        std::filesystem::copy(MERVO_SHARE_DIR "/demo/Prepar3D v5/Modules", modules,
                              std::filesystem::copy_options::recursive);
        programFolders() = Folders::build(modules);
        vri::vriConfig() = vri::VriConfig();
        vri::vriConfig().mcpEnabled = true;
        vri::vriConfig().cduEnabled = true;
        vri::vriConfig().panelType = type;
    }
    ~VriFolder() {
        vri::vriConfig() = vri::VriConfig();
        programFolders() = saved;
    }
    const Folders& folders() const { return programFolders(); }
    std::filesystem::path aircraftFolder(const std::string& name) const {
        return programFolders().aircraftConfigFolder / name;
    }
    // Read in binary so CR LF line ends survive, since the tests search for "\r\n".
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Parent folders are created first, so a file can be written into a new aircraft folder.
    static void write(const std::filesystem::path& p, const std::string& content) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
};

} // namespace mervo::test
