/*
 * Loads an INI file once, in the constructor, into a flat list of section, key and value entries
 * in file order. The getters then search that list without touching the file again, and the first
 * match wins because the search runs from the front.
 */
#include "utils/IniReader.h"

#include <set>

#include <cstdlib>

#include "utils/RegularFile.h"
#include "utils/StringUtils.h"

namespace utils {

namespace {

const char* const Blanks = " \t\r\n";

}  // namespace

CIniReader::CIniReader(const std::string& path)
{
    std::string text;
    // On failure the list stays empty, so lookups give their defaults, and IsLoaded tells this
    // apart from an empty file.
    if (!ReadRegularFile(path, MaxFileBytes, text))
        return;
    m_loaded = true;
    std::string section;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(text.substr(start, end - start), Blanks);
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // "[ Main ] x" has its bracket at 7, so six characters are taken and trimmed to
            // "Main". An unclosed header takes the rest of the line.
            section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), Blanks);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = Trim(line.substr(equals + 1), Blanks);
        // The length test keeps a lone quote from counting as both ends; two quotes give an empty
        // value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Keys ahead of the first header are stored under the empty section name.
        m_entries.push_back({section, Trim(line.substr(0, equals), Blanks), std::move(value)});
    }
}

const CIniReader::Entry* CIniReader::Find(const std::string& section, const std::string& key) const
{
    for (const Entry& entry : m_entries)
        if (EqualsNoCase(entry.section, section) && EqualsNoCase(entry.key, key))
            return &entry;
    return nullptr;
}

std::string CIniReader::GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue, std::size_t bufferSize) const
{
    // Returns early because 0 - 1 would wrap to the largest size and cut nothing. A size of 1
    // leaves an empty string.
    if (bufferSize == 0)
        return std::string();
    const Entry* entry = Find(section, key);
    const std::string& value = entry ? entry->value : defaultValue;
    return value.substr(0, bufferSize - 1);
}

std::vector<std::pair<std::string, std::string>> CIniReader::GetSection(const std::string& section,
                                                                        std::size_t bufferSize) const
{
    std::vector<std::pair<std::string, std::string>> values;
    if (bufferSize == 0)
        return values;
    // Holds lower-case keys, so "Size" and a later "SIZE" count as equal; the spelling returned is
    // that of the first.
    std::set<std::string> seen;
    for (const Entry& entry : m_entries)
        if (EqualsNoCase(entry.section, section) && seen.insert(ToLower(entry.key)).second)
            values.emplace_back(entry.key, entry.value.substr(0, bufferSize - 1));
    return values;
}

int CIniReader::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    const Entry* entry = Find(section, key);
    if (!entry)
        return defaultValue;
    return static_cast<int>(std::strtol(entry->value.c_str(), nullptr, 10));
}

}  // namespace utils
