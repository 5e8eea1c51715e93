#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "ScopedEnvironment.h"

namespace vexdesk::test {

// The profile (histories, column widths) lives in a fresh folder for one
// scope; the previous profile folder comes back afterwards.
class ProfileFolder {
public:
    ProfileFolder() : m_folder(MakeFolder()), m_environment("XDG_CONFIG_HOME", m_folder.c_str()) {}
    ~ProfileFolder() { std::filesystem::remove_all(m_folder); }
    ProfileFolder(const ProfileFolder&) = delete;
    ProfileFolder& operator=(const ProfileFolder&) = delete;

private:
    static std::filesystem::path MakeFolder()
    {
        static int count = 0;
        const std::string name = "vexdesk-ui-profile-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
        std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::filesystem::path m_folder;
    ScopedEnvironment m_environment;
};

}  // namespace vexdesk::test
