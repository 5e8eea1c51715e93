/*
 * Reads keyword pairs from an INI file and holds them in two process-wide lists, one for sections
 * and one for commands. Each getter fills its list on the first call; SetTexTablePath empties both
 * and clears their flags, so that the next call reads the table then in force.
 */
#include "vexdesk/text/TexTable.h"

#include "utils/IniReader.h"
#include "utils/Process.h"
#include "utils/StringUtils.h"

namespace vexdesk {

namespace {

// Values longer than the profile buffer's 199 characters are cut.
constexpr std::size_t ValueBufferSize = 200;

std::string& TablePathOverride()
{
    // A static inside the function is built on first use, so it is ready even for calls made
    // during program start.
    static std::string path;
    return path;
}

TexEntryList& SectionList()
{
    static TexEntryList list;
    return list;
}

TexEntryList& CommandList()
{
    static TexEntryList list;
    return list;
}

// Whether each list was read: a missing or empty table is read once, not
// again for every line coloured.
bool& SectionListRead()
{
    static bool read = false;
    return read;
}

bool& CommandListRead()
{
    static bool read = false;
    return read;
}

}  // namespace

std::string GetTexTablePath()
{
    if (!TablePathOverride().empty())
        return TablePathOverride();
    return utils::GetProgramFolder() + "/template/qor2tex.ini";
}

void SetTexTablePath(const std::string& path)
{
    TablePathOverride() = path;
    // Reading appends, so the old entries have to go before the flags allow another read.
    SectionList().clear();
    CommandList().clear();
    SectionListRead() = false;
    CommandListRead() = false;
}

void ReadTexTable(TexEntryList& list, const std::string& group, const std::string& path)
{
    const utils::CIniReader table(path);
    // The plural names both the section and the key with the entry count: group "command" reads
    // "commands" in [commands], then "command1", "command2" and so on. A missing count gives 0 and
    // no entries.
    const std::string section = group + "s";
    const int count = table.GetInt(section, section, 0);
    for (int i = 1; i <= count; ++i) {
        const std::string value = table.GetString(section, group + std::to_string(i), "", ValueBufferSize);
        if (value.empty())
            continue;
        // The first semicolon divides the pair: "a ; b" becomes "a" and "b". A value without one
        // is kept untrimmed with an empty second part.
        const std::size_t semicolon = value.find(';');
        if (semicolon == std::string::npos) {
            list.push_back({value, std::string()});
            continue;
        }
        const char* const blanks = " \r\n\t";
        list.push_back({utils::Trim(value.substr(0, semicolon), blanks), utils::Trim(value.substr(semicolon + 1), blanks)});
    }
}

void ReadTexTable(TexEntryList& list, const std::string& group) { ReadTexTable(list, group, GetTexTablePath()); }

const TexEntryList& GetTexSectionList()
{
    if (!SectionListRead()) {
        SectionListRead() = true;
        ReadTexTable(SectionList(), "section");
    }
    return SectionList();
}

const TexEntryList& GetTexCommandList()
{
    if (!CommandListRead()) {
        CommandListRead() = true;
        ReadTexTable(CommandList(), "command");
    }
    return CommandList();
}

bool TexEntryMatches(const std::string& word, const std::string& text) { return utils::StartsWith(text, word); }

}  // namespace vexdesk
