/*
 * Keeps a short list of paths in memory, newest first, and mirrors it in the settings as File1,
 * File2 and so on. The constructor loads the list; Add and Remove change it and then call Save,
 * which rewrites all slots. MenuText builds an entry's text by comparing its file name with those
 * of the whole list.
 */
#include "utils/RecentFiles.h"

#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <exception>

namespace utils {

namespace {

std::string KeyOf(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

CRecentFiles::CRecentFiles(std::string section) : m_section(std::move(section))
{
    // Slots are read in order, so File1 ends up in front. Empty slots and repeats are dropped and
    // later entries move up.
    for (int index = 0; index < MaxFiles; ++index) {
        const std::string path = utils::ReadRegistryString(m_section, KeyOf(index), "");
        if (!path.empty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(path);
    }
}

bool CRecentFiles::Add(const std::string& path)
{
    if (path.empty() || (!m_files.empty() && m_files.front() == path))
        return false;
    // An entry further down is taken out first, so no path is held twice and at most one entry
    // overflows below.
    Remove(path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > static_cast<std::size_t>(MaxFiles))
        m_files.resize(MaxFiles);
    Save();
    return true;
}

void CRecentFiles::Remove(const std::string& path)
{
    const auto it = std::find(m_files.begin(), m_files.end(), path);
    if (it == m_files.end())
        return;
    m_files.erase(it);
    Save();
}

std::string CRecentFiles::MenuText(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_files.size()))
        return {};
    const std::string& path = m_files[static_cast<std::size_t>(index)];
    const std::string name = utils::GetBaseName(path, true);
    const bool shared = std::count_if(m_files.begin(), m_files.end(), [&name](const std::string& other) {
                            return utils::GetBaseName(other, true) == name;
                        }) > 1;
    std::string text = shared ? path : name;
    // An ampersand in a file name is shown, not taken as a mnemonic.
    std::string escaped;
    for (const char c : text)
        escaped += c == '&' ? std::string("&&") : std::string(1, c);
    return "&" + std::to_string(index + 1) + " " + escaped;
}

void CRecentFiles::Save() const
{
    try {
        // Slots past the end of the list are written as empty texts, which the constructor skips;
        // otherwise removed paths would come back.
        for (int index = 0; index < MaxFiles; ++index)
            utils::WriteRegistryString(m_section, KeyOf(index),
                                       index < static_cast<int>(m_files.size()) ? m_files[static_cast<std::size_t>(index)] : "");
    } catch (const std::exception&) {
        // An unwritable settings file costs the list, not the work.
    }
}

}  // namespace utils
