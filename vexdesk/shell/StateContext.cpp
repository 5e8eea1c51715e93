/*
 * Window state is kept as key/value pairs behind CStateContext in three ways: directly in the
 * settings store, in a snapshot of it that also writes through, and in a section of an INI file.
 * The window placement helpers go through the virtual GetString and WriteString, so they work on
 * each of them. ReadStoredSection takes a whole tree in one reading and SubSection cuts nested
 * contexts out of it without going back to the store. INI writes end in WriteProfileStrings, which
 * edits the file's lines in memory and swaps in a new file. The two path functions convert between
 * document paths and their form relative to a layout file.
 */
#include "vexdesk/shell/StateContext.h"

#include "utils/IniReader.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/SettingsTable.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

namespace vexdesk {

namespace {

std::string TrimBlanks(const std::string& text)
{
    return utils::Trim(text, " \t\r");
}

// The values of the key itself (not of its sub-keys) as text.
std::vector<std::pair<std::string, std::string>> OwnValuesAsText(const std::vector<utils::RegistryValue>& tree)
{
    // Numbers are taken as signed: a -1 saved by WriteInt is held as 4294967295 and comes out as
    // "-1" again.
    std::vector<std::pair<std::string, std::string>> values;
    for (const utils::RegistryValue& value : tree)
        if (value.section.empty())
            values.emplace_back(value.name, value.isNumber ? std::to_string(static_cast<std::int32_t>(value.number))
                                                          : value.text);
    return values;
}

}  // namespace

utils::WindowPlacement CStateContext::ReadWindowPlacement()
{
    utils::WindowPlacement placement;
    utils::ParseWindowPlacement(GetString("WindowPlacement"), placement);
    return placement;
}

void CStateContext::WriteWindowPlacement(const utils::WindowPlacement& placement)
{
    WriteString("WindowPlacement", utils::FormatWindowPlacement(placement));
}

// Pairs are written in order, so of two with the same key the later one stays.
void CStateContext::WriteStrings(const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [key, value] : values)
        WriteString(key, value);
}

std::string CRegistryStateContext::KeyPath() const
{
    return std::string(ProgramKey) + "\\" + m_section;
}

// A store that throws costs only this value: the caller's further writes go on, and it gets no
// sign of the failure.
void CRegistryStateContext::WriteString(const std::string& key, const std::string& value)
{
    try {
        utils::WriteRegistryString(KeyPath(), key, value);
    } catch (const std::exception&) {
    }
}

void CRegistryStateContext::WriteInt(const std::string& key, int value)
{
    try {
        utils::WriteRegistryDword(KeyPath(), key, static_cast<std::uint32_t>(value));
    } catch (const std::exception&) {
    }
}

std::string CRegistryStateContext::GetString(const std::string& key)
{
    return utils::ReadRegistryString(KeyPath(), key, {});
}

// The default goes through the same unsigned conversion as a stored value and back, so a negative
// default returns unchanged.
int CRegistryStateContext::GetInt(const std::string& key, int defaultValue)
{
    return static_cast<int>(utils::ReadRegistryDword(KeyPath(), key, static_cast<std::uint32_t>(defaultValue)));
}

std::vector<std::pair<std::string, std::string>> CRegistryStateContext::ReadSection()
{
    return OwnValuesAsText(utils::ListRegistryTree(KeyPath()));
}

std::unique_ptr<CStateContext> CRegistryStateContext::Clone()
{
    return std::make_unique<CRegistryStateContext>(m_section);
}

// The name is taken off the front of each matching sub-key. For "View0", a value under "View0"
// becomes the new context's own, one under "View0\Bar" moves to "Bar", and "View01" is left out
// because no "\" follows the name. Without a match the result is an empty context, not null.
std::unique_ptr<CStoredSectionContext> CStoredSectionContext::SubSection(const std::string& name) const
{
    std::vector<utils::RegistryValue> below;
    for (const utils::RegistryValue& value : m_values) {
        const std::string& key = value.section;
        if (key.size() == name.size() && strcasecmp(key.c_str(), name.c_str()) == 0)
            below.push_back({{}, value.name, value.isNumber, value.text, value.number});
        else if (key.size() > name.size() && key[name.size()] == '\\' &&
                 strncasecmp(key.c_str(), name.c_str(), name.size()) == 0)
            below.push_back({key.substr(name.size() + 1), value.name, value.isNumber, value.text, value.number});
    }
    return std::make_unique<CStoredSectionContext>(m_section + "\\" + name, std::move(below));
}

// The pointer goes into m_values and is good only until a value is added there.
utils::RegistryValue* CStoredSectionContext::Find(const std::string& key)
{
    for (utils::RegistryValue& value : m_values)
        if (value.section.empty() && strcasecmp(value.name.c_str(), key.c_str()) == 0)
            return &value;
    return nullptr;
}

// The whole value is replaced, its type included: after a text is stored over a number, GetInt
// answers its default for that key.
void CStoredSectionContext::Store(utils::RegistryValue value)
{
    if (utils::RegistryValue* known = Find(value.name))
        *known = std::move(value);
    else
        m_values.push_back(std::move(value));
}

// The registry context swallows a failed write, and the value is kept here regardless, so this
// context reads it back even when the store refused it. Contexts already cut out by SubSection or
// Clone have their own copies and do not see it.
void CStoredSectionContext::WriteString(const std::string& key, const std::string& value)
{
    CRegistryStateContext(m_section).WriteString(key, value);
    Store({{}, key, false, value, 0});
}

void CStoredSectionContext::WriteInt(const std::string& key, int value)
{
    CRegistryStateContext(m_section).WriteInt(key, value);
    Store({{}, key, true, {}, static_cast<std::uint32_t>(value)});
}

// A number is not converted and reads as empty here, although ReadSection lists it as text.
std::string CStoredSectionContext::GetString(const std::string& key)
{
    const utils::RegistryValue* value = Find(key);
    return value && !value->isNumber ? value->text : std::string();
}

// A stored text gives the default, even when it consists of digits.
int CStoredSectionContext::GetInt(const std::string& key, int defaultValue)
{
    const utils::RegistryValue* value = Find(key);
    return value && value->isNumber ? static_cast<int>(value->number) : defaultValue;
}

std::unique_ptr<CStateContext> CStoredSectionContext::Clone()
{
    return std::make_unique<CStoredSectionContext>(m_section, m_values);
}

std::vector<std::pair<std::string, std::string>> CStoredSectionContext::ReadSection()
{
    return OwnValuesAsText(m_values);
}

// The context gets the section without ProgramKey, since its writes go through
// CRegistryStateContext, which puts that key in front itself.
std::unique_ptr<CStoredSectionContext> ReadStoredSection(const std::string& section)
{
    return std::make_unique<CStoredSectionContext>(section,
                                                   utils::ListRegistryTree(std::string(ProgramKey) + "\\" + section));
}

bool CProfileStateContext::IsValid()
{
    // A pipe, a device or an oversized file reads as empty; restoring it would
    // close every window for nothing.
    return Reader()->IsLoaded();
}

// The shared parse is let go before the write, so later reads of this context parse the file again
// and find the new value. Other contexts holding the same reader go on reading the old parse.
void CProfileStateContext::WriteString(const std::string& key, const std::string& value)
{
    m_reader.reset();
    WriteProfileString(m_filePath, m_section, key, value);
}

void CProfileStateContext::WriteStrings(const std::vector<std::pair<std::string, std::string>>& values)
{
    m_reader.reset();
    WriteProfileStrings(m_filePath, m_section, values);
}

void CProfileStateContext::WriteInt(const std::string& key, int value)
{
    m_reader.reset();
    WriteProfileString(m_filePath, m_section, key, std::to_string(value));
}

// A parse made here is not kept in m_reader; the returned pointer holds it just for the caller's
// use.
std::shared_ptr<const utils::CIniReader> CProfileStateContext::Reader() const
{
    return m_reader ? m_reader : std::make_shared<const utils::CIniReader>(m_filePath);
}

std::string CProfileStateContext::GetString(const std::string& key)
{
    return Reader()->GetString(m_section, key, {}, ProfileValueBuffer);
}

int CProfileStateContext::GetInt(const std::string& key, int defaultValue)
{
    return Reader()->GetInt(m_section, key, defaultValue);
}

std::vector<std::pair<std::string, std::string>> CProfileStateContext::ReadSection()
{
    return Reader()->GetSection(m_section, ProfileValueBuffer);
}

// The clone shares the reader, if there still is one, and so reads from the same parse.
std::unique_ptr<CStateContext> CProfileStateContext::Clone()
{
    return std::make_unique<CProfileStateContext>(m_filePath, m_section, m_reader);
}

void WriteProfileString(const std::string& filePath, const std::string& section, const std::string& key,
                        const std::string& value)
{
    WriteProfileStrings(filePath, section, {{key, value}});
}

// A missing file leaves no lines, and the section is then built from nothing. Line ends are
// written back as "\n", whatever they were.
void WriteProfileStrings(const std::string& filePath, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::string> lines;
    {
        std::ifstream file(filePath, std::ios::binary);
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    bool changed = false;
    for (const auto& [key, value] : values) {
        // A line break would end the entry and start lines of its own.
        if (value.find_first_of("\r\n") != std::string::npos || key.find_first_of("\r\n") != std::string::npos)
            continue;
        // Stays false when each pair was skipped, and the file is then not touched.
        changed = true;
        const std::string entry = key + "=" + value;
        // The section's lines run from after its header to the next header.
        std::size_t header = lines.size();
        // Searched anew for each pair, because an insertion for the pair before may have moved the
        // lines. The first match counts: "[ Main ]" is found for "main". A header equal to
        // lines.size() means none.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string text = TrimBlanks(lines[i]);
            if (text.size() >= 2 && text.front() == '[' && text.back() == ']' &&
                strcasecmp(TrimBlanks(text.substr(1, text.size() - 2)).c_str(), section.c_str()) == 0) {
                header = i;
                break;
            }
        }
        if (header == lines.size()) {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
            continue;
        }
        std::size_t end = header + 1;
        std::size_t found = lines.size();
        // The scan goes on after the key is found but keeps the first hit, so a repeated key
        // further down stays as it is. Lines starting with ";" are comments and never match, and
        // any line starting with "[" ends the section.
        for (; end < lines.size(); ++end) {
            const std::string text = TrimBlanks(lines[end]);
            if (!text.empty() && text.front() == '[')
                break;
            const std::size_t equals = text.find('=');
            if (found == lines.size() && equals != std::string::npos && text[0] != ';' &&
                strcasecmp(TrimBlanks(text.substr(0, equals)).c_str(), key.c_str()) == 0)
                found = end;
        }
        if (found != lines.size()) {
            lines[found] = entry;
        } else {
            // After the section's last non-blank line.
            std::size_t at = end;
            // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, at goes
            // from 3 to 2 and the entry lands before the blank. It stops right below the header
            // when the section is empty.
            while (at > header + 1 && TrimBlanks(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    }
    if (!changed)
        return;
    std::ostringstream text;
    for (const std::string& line : lines)
        text << line << '\n';
    // Written beside the target and renamed over it, so a failed write leaves the old file whole.
    const std::string temporary = filePath + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!(file << text.str()) || !file.flush())
            return;
    }
    std::error_code error;
    std::filesystem::rename(temporary, filePath, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

// With the layout in "/w", "/w/sub/m.prb" becomes "./sub/m.prb". The "/" in the prefix keeps
// "/w2/m.prb" from matching.
std::string MakeLayoutPath(const std::string& documentPath, const std::string& layoutFile)
{
    const std::string folder = utils::GetFolder(layoutFile);
    if (folder.empty())
        return documentPath;
    const std::string prefix = folder + "/";
    if (documentPath.size() > prefix.size() && documentPath.compare(0, prefix.size(), prefix) == 0)
        return "./" + documentPath.substr(prefix.size());
    return documentPath;
}

std::string ResolveLayoutPath(const std::string& storedPath, const std::string& layoutFile)
{
    // Layouts written elsewhere separate with "\".
    std::string path = storedPath;
    // Has to come before the test for "./", or ".\sub\m.prb" would not be recognised; with the
    // layout in "/w" it becomes "/w/sub/m.prb".
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const std::string folder = utils::GetFolder(layoutFile);
    if (path.starts_with("./") && !folder.empty())
        return folder + "/" + path.substr(2);
    // Paths without a leading "./" are not joined to the folder: "sub\m.prb" comes back as
    // "sub/m.prb".
    return path;
}

}  // namespace vexdesk
