/*
 * Reads and writes settings as text or 32-bit numbers in a registry-like store and supplies a
 * default when nothing is stored. A setting is chosen by its row in a fixed table, a style by a
 * section and a key index, and window places and integer arrays by section name. SectionKeyOf
 * turns each of these into a key below ProgramKey before the store is called. The export goes the
 * other way: it lists a stored subtree, rebuilds the key tree from it and prints that as registry
 * text, with the proxy credentials blanked. No value is cached here.
 */
#include "vexdesk/shell/SettingsTable.h"

#include "utils/Process.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/DocumentServices.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace vexdesk {

namespace {

// A row's position is the setting's number, so rows cannot be moved without renumbering the
// setting constants. Too many rows do not compile, but too few leave empty records at the end
// without an error.
constexpr SettingRecord kSettings[SettingCount] = {
    {"Settings", "RecentTab", "0"},
    {"Settings", "Reserved1", ""},
    {"Settings", "Reserved2", ""},
    {"Settings\\Editor", "FormatWidth", "60"},
    {"Settings\\Editor", "FormatHangingIndent", "2"},
    {"Settings\\Editor", "LastType0", ""},
    {"Settings\\Editor", "LastTemplate", "0"},
    {"Settings\\Editor", "AutosaveEnabled", "1"},
    {"Settings\\Editor", "AutosaveFreq", "60"},
    {"Settings\\Plot", "RecentTab", "0"},
    {"Settings\\Plot\\Print", "ScalingLeft", "0"},
    {"Settings\\Plot\\Print", "ScalingTop", "0"},
    {"Settings\\Plot\\Print", "ScalingRight", "100"},
    {"Settings\\Plot\\Print", "ScalingBottom", "100"},
    {"Settings\\Plot\\Export", "Width", "100"},
    {"Settings\\Plot\\Export", "Height", "100"},
    {"Settings\\Plot\\Export", "Title", "1"},
    {"Settings\\Plot\\Export", "Description", "1"},
    {"Settings\\Plot\\Text\\", "FontFace", "Arial"},
    {"Settings\\Plot\\Text\\", "FontSize", "12"},
    {"Settings\\Plot\\Text\\", "Alignment5", ""},
    {"Settings\\Plot\\Text\\", "Bold", "0"},
    {"Settings\\Plot\\Text\\", "Italic", "0"},
    {"Settings\\Diagram", "RecentTab", "0"},
    {"Settings\\Dirs", "Data", ""},
    {"Settings\\Dirs", "Libraries", ""},
    {"Settings\\OrCAD", "Netlist", ""},
    {"Settings\\OrCAD", "OrCAD", ""},
    {"Settings\\Solver", "Type", "0"},
    // The remote services' hosts are installation configuration.
    {"Settings\\Solver", "Address", "localhost:3000"},
    {"Settings\\Solver", "Address2", "localhost:8080"},
    {"Settings\\Solver\\Proxy", "Uri", ""},
    {"Settings\\Solver\\Proxy", "UserName", ""},
    {"Settings\\Solver\\Proxy", "Password", ""},
    {"Settings\\Solver\\Proxy", "Domain", ""},
    {"Settings\\Run", "HTMLViewer", ""},
    {"Settings\\Run", "PSViewer", ""},
    {"Settings\\Run", "PDFViewer", ""},
    {"Layout\\Toolbar", "Default", ""},
    {"Layout\\Toolbar", "Input", ""},
    {"Layout\\Toolbar", "Result", ""},
    {"Layout\\Toolbar", "Plot", ""},
    {"Runtime", "Path", ""},
    {"Runtime", "Version", ""},
    {"Runtime", "ReleaseDate", ""},
    // The modelling server's address, and the seconds a connection to it or
    // to the remote solver service and each of their replies may take.
    {"Settings\\Solver", "ModelServer", "localhost:1010"},
    {"Settings\\Solver", "ServerTimeout", "30"},
};

// The default belongs to the key alone, so a font size that is not stored reads as 8 in each style
// section.
struct StyleKeyRecord {
    const char* key;
    const char* defaultText;
};
constexpr StyleKeyRecord kStyleKeys[StyleKeyCount] = {{"FontFace", "Arial"}, {"FontSize", "8"}};

// Indexed by the s of the style functions: s = 1 with k = 1 is "FontSize" below
// "Settings\Plot\Clip".
constexpr const char* kStyleSections[StyleSectionCount] = {
    "Settings\\Plot\\Display",    "Settings\\Plot\\Clip",    "Settings\\Plot\\Print",    "Settings\\Plot\\Export",
    "Settings\\Diagram\\Display", "Settings\\Diagram\\Clip", "Settings\\Diagram\\Print", "Settings\\Diagram\\Export",
};

// Handed to the store as the fallback of a number read, so getting it back means nothing is
// stored. A setting stored as exactly this number therefore reads as its default.
constexpr std::uint32_t kIntMarker = 2000000000;
constexpr std::uint32_t kArrayMarker = 2147483647;

// The store's key of a section; a trailing backslash names the same key.
std::string SectionKeyOf(const std::string& section)
{
    // An empty section gives the program key itself, since the joining backslash is stripped too.
    std::string key = std::string(ProgramKey) + "\\" + section;
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

std::string ReadText(const std::string& section, const std::string& key, const std::string& fallback)
{
    // Empty text counts as not stored, so writing "" to a setting brings its default back: an
    // emptied "FontFace" reads as "Arial" again.
    const std::string stored = utils::ReadRegistryString(SectionKeyOf(section), key, "");
    return stored.empty() ? fallback : stored;
}

int ReadInt(const std::string& section, const std::string& key, const char* fallback)
{
    const std::uint32_t stored = utils::ReadRegistryDword(SectionKeyOf(section), key, kIntMarker);
    // The cast brings negative numbers back: -1 is stored as 4294967295 and read as -1. An empty
    // default gives 0 through atoi.
    return stored == kIntMarker ? std::atoi(fallback) : static_cast<std::int32_t>(stored);
}

// Writes are silent: a setting that cannot be stored keeps its old value.
void WriteText(const std::string& section, const std::string& key, const std::string& text)
{
    try {
        utils::WriteRegistryString(SectionKeyOf(section), key, text);
    } catch (const std::exception&) {
    }
}

void WriteInt(const std::string& section, const std::string& key, int value)
{
    try {
        utils::WriteRegistryDword(SectionKeyOf(section), key, static_cast<std::uint32_t>(value));
    } catch (const std::exception&) {
    }
}

const SettingRecord& Record(int n)
{
    // A number outside the table is moved to the nearest row, for writes as well as reads, so -1
    // means the first row.
    return kSettings[std::clamp(n, 0, SettingCount - 1)];
}

const StyleKeyRecord& StyleKey(int k)
{
    return kStyleKeys[std::clamp(k, 0, StyleKeyCount - 1)];
}

bool IsHiddenInExport(const std::string& section, const std::string& name)
{
    // The section must be relative to the program key and without a leading backslash, as in the
    // table, or nothing matches.
    for (int n : {setting::ProxyUserName, setting::ProxyPassword})
        if (strcasecmp(section.c_str(), kSettings[n].section) == 0 && strcasecmp(name.c_str(), kSettings[n].key) == 0)
            return true;
    return false;
}

// One key of the exported tree. The values are borrowed from the list in ExportRegistryText, which
// must outlive the tree.
struct KeyNode {
    std::string name;
    std::vector<const utils::RegistryValue*> values;
    std::vector<std::unique_ptr<KeyNode>> children;

    // Finds the child or adds it. Case is ignored, so "Plot" and "plot" become one key under the
    // spelling met first. The reference stays valid as further children are added, because the
    // vector holds pointers to the nodes.
    KeyNode& Child(const std::string& childName)
    {
        for (auto& child : children)
            if (strcasecmp(child->name.c_str(), childName.c_str()) == 0)
                return *child;
        children.push_back(std::make_unique<KeyNode>());
        children.back()->name = childName;
        return *children.back();
    }
};

// Prints a key, then its children recursively. The header is the full path to print, while the
// section is the path relative to the program key and serves only to find hidden values; both must
// grow together.
void WriteKey(std::string& text, const KeyNode& node, const std::string& header, const std::string& section)
{
    text += "[" + header + "]\n";
    for (const utils::RegistryValue* value : node.values) {
        if (value->name.empty())
            continue;
        text += "\"" + value->name + "\"=";
        // A hidden value stays hidden whichever type it was stored as.
        if (IsHiddenInExport(section, value->name)) {
            text += "\"\"";
        } else if (value->isNumber) {
            char hex[16];
            // Eight hex digits and the terminator fit the buffer; 60 becomes "dword:0000003c".
            std::snprintf(hex, sizeof hex, "%08x", value->number);
            text += std::string("dword:") + hex;
        } else {
            text += "\"" + WithoutAddressUserInfo(value->text) + "\"";
        }
        text += "\n";
    }
    text += "\n";
    // Pointers are sorted instead of the nodes, as the tree is const here. Keys come out by name,
    // values in the order they were listed.
    std::vector<const KeyNode*> children;
    for (const auto& child : node.children)
        children.push_back(child.get());
    std::sort(children.begin(), children.end(),
              [](const KeyNode* a, const KeyNode* b) { return strcasecmp(a->name.c_str(), b->name.c_str()) < 0; });
    // Below the program key itself the section starts empty, so the first child adds no backslash:
    // "Settings", then "Settings\Solver", as the table spells them.
    for (const KeyNode* child : children)
        WriteKey(text, *child, header + "\\" + child->name, section.empty() ? child->name : section + "\\" + child->name);
}

}  // namespace

int ClampAutosavePeriod(int seconds)
{
    // In seconds: 5 becomes 20 and 9000 becomes 5000. GetSettingInt does not apply this limit, so
    // a caller must.
    return std::clamp(seconds, 20, 5000);
}

const SettingRecord& GetSettingRecord(int n)
{
    return Record(n);
}

std::string GetSetting(int n)
{
    // The data folder has a default of its own beside the program.
    if (n == setting::DataDir)
        return GetDataDir();
    const SettingRecord& record = Record(n);
    return ReadText(record.section, record.key, record.defaultText);
}

int GetSettingInt(int n)
{
    const SettingRecord& record = Record(n);
    return ReadInt(record.section, record.key, record.defaultText);
}

void WriteSetting(int n, const std::string& text)
{
    // There is no detour for the data folder here: its text goes to its table row, while
    // GetSetting answers that number through GetDataDir.
    WriteText(Record(n).section, Record(n).key, text);
}

void WriteSettingInt(int n, int value)
{
    WriteInt(Record(n).section, Record(n).key, value);
}

const char* StyleSectionName(int s)
{
    return kStyleSections[std::clamp(s, 0, StyleSectionCount - 1)];
}

std::string GetStyleSetting(int s, int k)
{
    return ReadText(StyleSectionName(s), StyleKey(k).key, StyleKey(k).defaultText);
}

int GetStyleSettingInt(int s, int k)
{
    return ReadInt(StyleSectionName(s), StyleKey(k).key, StyleKey(k).defaultText);
}

void WriteStyleSetting(int s, int k, const std::string& text)
{
    WriteText(StyleSectionName(s), StyleKey(k).key, text);
}

void WriteStyleSettingInt(int s, int k, int value)
{
    WriteInt(StyleSectionName(s), StyleKey(k).key, value);
}

// Elements are stored as "E0", "E1" and so on. One that is missing leaves the caller's value
// alone, so the array must hold its defaults beforehand.
void ReadIntArray(const std::string& section, int* values, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t stored = utils::ReadRegistryDword(SectionKeyOf(section), "E" + std::to_string(i), kArrayMarker);
        if (stored != kArrayMarker)
            values[i] = static_cast<std::int32_t>(stored);
    }
}

void WriteIntArray(const std::string& section, const int* values, int n)
{
    // One replacement of the store for the whole array.
    std::vector<utils::RegistryValue> stored;
    // A negative n would turn into a huge size and make reserve throw, outside the try below.
    stored.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        stored.push_back({{}, "E" + std::to_string(i), true, {}, static_cast<std::uint32_t>(values[i])});
    try {
        utils::WriteRegistryValues(SectionKeyOf(section), stored);
    } catch (const std::exception&) {
    }
}

bool ParseWindowPosition(const std::string& text, WindowPoint& point)
{
    // The point counts only on true: "[10" sets x and still returns false. The text of a rectangle
    // is accepted too and gives its left and top.
    return std::sscanf(text.c_str(), "[%i,%i", &point.x, &point.y) == 2;
}

bool ParseWindowRect(const std::string& text, WindowRect& rect)
{
    // All four numbers are needed, so the text of a mere position, "[10,20]", is refused.
    return std::sscanf(text.c_str(), "[%i,%i,%i,%i", &rect.left, &rect.top, &rect.right, &rect.bottom) == 4;
}

bool ReadWindowPosition(const std::string& section, WindowPoint& point)
{
    // With nothing stored the text is empty, no number is read and the result is false.
    return ParseWindowPosition(utils::ReadRegistryString(SectionKeyOf(section), "position", ""), point);
}

bool ReadWindowRect(const std::string& section, WindowRect& rect)
{
    return ParseWindowRect(utils::ReadRegistryString(SectionKeyOf(section), "position", ""), rect);
}

void WriteWindowPosition(const std::string& section, const WindowPoint& point)
{
    WriteText(section, "position", "[" + std::to_string(point.x) + "," + std::to_string(point.y) + "]");
}

void WriteWindowRect(const std::string& section, const WindowRect& rect)
{
    // The same value name as for a position, so a section holds one or the other and the later
    // write wins.
    WriteText(section, "position",
              "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
                  "," + std::to_string(rect.bottom) + "]");
}

std::string GetRootKeyName(RootKey root)
{
    switch (root) {
    case RootKey::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RootKey::CurrentUser: return "HKEY_CURRENT_USER";
    case RootKey::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RootKey::Users: return "HKEY_USERS";
    case RootKey::CurrentConfig: return "HKEY_CURRENT_CONFIG";
    case RootKey::Other: break;
    }
    // Reached by Other and by a value outside the enumeration.
    return "HKEY_???";
}

std::string MakeProfileKeyPath(const std::string& company, const std::string& application,
                               const std::string& section)
{
    // Joined as given: unlike in SectionKeyOf, a trailing backslash stays.
    return "Software\\" + company + "\\" + application + "\\" + section;
}

// The extension plays no part, as xdg-open picks the program itself. Both pointers may be null. If
// xdg-open is not found, the result and the description are empty.
std::string FindAssociatedProgram(const std::string& /*extension*/, std::string* description, int* iconIndex)
{
    if (iconIndex)
        *iconIndex = 0;
    if (description)
        description->clear();
    std::string found = utils::FindProgramOnPath("xdg-open");
    if (!found.empty() && description)
        *description = "xdg-open";
    return found;
}

std::string WithoutAddressUserInfo(const std::string& text)
{
    // The authority of an address ends at its path, query or fragment, or
    // where the text around it goes on.
    static const char* const authorityEnd = "/?# \t\r\n\"'<>";
    std::string out;
    std::size_t at = 0;
    for (std::size_t scheme; (scheme = text.find("://", at)) != std::string::npos;) {
        const std::size_t start = scheme + 3;
        // When no end character follows, npos is the larger value and min gives the end of the
        // text.
        const std::size_t end = std::min(text.find_first_of(authorityEnd, start), text.size());
        out.append(text, at, start - at);
        const std::size_t user = text.substr(start, end - start).rfind('@');
        at = user == std::string::npos ? start : start + user + 1;
    }
    // Any address found has moved this past its "://", so zero means there was none and the bare
    // form is tried.
    if (at > 0) {
        out.append(text, at, std::string::npos);
        return out;
    }
    // A bare "user:password@host:port" value; a mail address has no ':'.
    const std::size_t user = text.rfind('@');
    if (user != std::string::npos && text.find_first_of(authorityEnd) == std::string::npos &&
        text.find(':') != std::string::npos)
        return text.substr(user + 1);
    return text;
}

std::string ExportRegistryText(RootKey root, const std::string& path)
{
    // Only the current user's settings are stored by this system.
    if (root != RootKey::CurrentUser)
        return {};
    const std::vector<utils::RegistryValue> values = utils::ListRegistryTree(path);
    // A key without any values below it gives empty text, not a lone header.
    if (values.empty())
        return {};
    KeyNode top;
    for (const utils::RegistryValue& value : values) {
        KeyNode* node = &top;
        std::size_t start = 0;
        // Walks down one name at a time: "A\B" goes to child A, then to its child B. A value with
        // an empty section stays at the top key.
        while (start < value.section.size()) {
            const std::size_t end = std::min(value.section.find('\\', start), value.section.size());
            node = &node->Child(value.section.substr(start, end - start));
            start = end + 1;
        }
        node->values.push_back(&value);
    }
    // The section of a key relative to the program key decides what is hidden.
    std::string base = path;
    const std::string program = ProgramKey;
    std::string section;
    // The backslash check keeps out a key whose name merely begins like the program key. For the
    // program key itself the section stays empty, and WriteKey builds it from the child names.
    if (base.size() > program.size() && strncasecmp(base.c_str(), program.c_str(), program.size()) == 0 &&
        base[program.size()] == '\\')
        section = base.substr(program.size() + 1);
    std::string text;
    WriteKey(text, top, GetRootKeyName(root) + "\\" + path, section);
    return text;
}

}  // namespace vexdesk
