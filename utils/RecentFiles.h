#pragma once

#include <string>
#include <vector>

namespace utils {

// The File menu's list of recently used files: most recent first, each path
// once, at most MaxFiles, kept in the settings under the program's key.
class CRecentFiles {
public:
    static constexpr int MaxFiles = 4;

    explicit CRecentFiles(std::string section);

    const std::vector<std::string>& Files() const noexcept { return m_files; }
    // Puts the path first; false when it already was.
    bool Add(const std::string& path);
    void Remove(const std::string& path);
    // The menu text of an entry: "&1 name.prb", the folder left out unless
    // two entries share the name.
    std::string MenuText(int index) const;

private:
    void Save() const;

    std::string m_section;
    std::vector<std::string> m_files;
};

}  // namespace utils
