/*
 * Keeps registry-style keys and values in text files, one file per program key. Locate turns a key
 * path into a folder, a file and a section name, and the other functions work on that. Reads parse
 * the whole file anew, so nothing is cached between calls. Writers check the key, then the shared
 * writesHeld flag, then take the file's lock, and only then load, change and rewrite the document.
 * Loading after locking matters: a document loaded earlier could lack another writer's change and
 * would undo it.
 */
#include "utils/SettingsStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <sstream>
#include <vector>

#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace utils {

namespace {

// isNumber decides which of text and number counts; the other one keeps its empty or zero default.
struct SettingValue {
    bool isNumber = false;
    std::string text;
    std::uint32_t number = 0;
};

struct Setting {
    std::string name;
    SettingValue value;
};

struct Section {
    std::string name;  // "" for the program key itself
    std::vector<Setting> settings;
};

// Sections in file order; the program key's own values come first.
using Document = std::vector<Section>;

struct KeyLocation {
    std::string folder;
    std::string file;
    std::string section;
};

// Tries XDG_CONFIG_HOME, then HOME, then the user's passwd entry. An empty result makes Locate
// refuse the key, so no file is ever sought relative to the root folder.
std::string ConfigHome()
{
    // A relative value is not a valid setting of the variable.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return std::string(entry->pw_dir) + "/.config";
    return {};
}

std::vector<std::string> SystemConfigFolders()
{
    std::vector<std::string> folders;
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    std::string folder;
    // The added ":" ends the last entry like the others. "/etc/a:b:/etc/c" gives /etc/a and
    // /etc/c.
    for (char c : list + ":") {
        if (c != ':') {
            folder += c;
            continue;
        }
        // Relative entries are not valid settings of the variable.
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        folder.clear();
    }
    return folders;
}

// With home "/h", the key "Software\Group\App\Window\Main" gives the folder "/h/Group", the file
// "/h/Group/App.ini" and the section "Window\Main". A leading "Software" may be left out, and "/"
// separates as well as "\". The result is empty when the path cannot name a settings key.
std::optional<KeyLocation> Locate(const std::string& keyPath, const std::string& home)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : keyPath + "\\") {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        // The first parts become file names, so "." and ".." would lead to other folders. Doubled,
        // leading and trailing separators give an empty part and are refused as well.
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        parts.push_back(part);
        part.clear();
    }
    // Two parts must follow the optional "Software": one names the folder, the other the file.
    std::size_t first = !parts.empty() && EqualsNoCase(parts[0], "Software") ? 1 : 0;
    if (parts.size() < first + 2)
        return std::nullopt;
    if (home.empty())
        return std::nullopt;
    KeyLocation location;
    location.folder = home + "/" + parts[first];
    location.file = location.folder + "/" + parts[first + 1] + ".ini";
    for (std::size_t i = first + 2; i < parts.size(); ++i)
        location.section += (location.section.empty() ? "" : "\\") + parts[i];
    // Section names are written unescaped on one header line, which a line break would split.
    for (char c : keyPath)
        if (c == '\n' || c == '\r')
            return std::nullopt;
    return location;
}

std::optional<KeyLocation> Locate(const std::string& keyPath)
{
    return Locate(keyPath, ConfigHome());
}

// Reads a quoted text at position; false when the line holds none.
bool ReadQuoted(const std::string& line, std::size_t& position, std::string& text)
{
    if (position >= line.size() || line[position] != '"')
        return false;
    text.clear();
    for (++position; position < line.size(); ++position) {
        char c = line[position];
        if (c == '"') {
            // The position is left just behind the closing quote, so that callers can check what
            // follows.
            ++position;
            return true;
        }
        if (c == '\\' && position + 1 < line.size()) {
            c = line[++position];
            // Any other character after a backslash stands for itself, which covers the quote and
            // the backslash.
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        text += c;
    }
    return false;
}

// The position must not lie beyond the end of the line, or compare would throw; Parse passes the
// place after "=", which is at most the end. Anything behind the closing quote makes the whole
// value invalid.
std::optional<SettingValue> ReadValue(const std::string& line, std::size_t position)
{
    SettingValue value;
    if (ReadQuoted(line, position, value.text))
        return position == line.size() ? std::optional(value) : std::nullopt;
    static const std::string dword = "dword:";
    if (line.compare(position, dword.size(), dword) != 0)
        return std::nullopt;
    const std::string digits = line.substr(position + dword.size());
    // At most 8 hex digits are accepted, so the number fits 32 bits: "dword:1f" is 31. The check
    // also keeps out signs and blanks, which strtoul would take.
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    value.isNumber = true;
    value.number = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return value;
}

Document Parse(std::istream& stream)
{
    // Element 0 is the nameless section and exists even for an empty file.
    Document document(1);
    // An empty header "[]" names the program key itself: its values join
    // the key's own, where a write puts them back, instead of a second
    // nameless section that a write would merge into the one before it.
    std::size_t current = 0;
    std::string line;
    while (std::getline(stream, line)) {
        // The stream is opened in binary mode, so the carriage return of a CRLF line end is still
        // there.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // The last bracket closes the header, so a name may hold one itself: "[a]b]" names the
            // section "a]b".
            const std::size_t close = line.rfind(']');
            if (close != std::string::npos && close > 1) {
                document.push_back({line.substr(1, close - 1), {}});
                // An index stays valid when push_back moves the sections; a pointer would not.
                current = document.size() - 1;
            } else if (close == 1) {
                current = 0;
            }
            continue;
        }
        std::size_t position = 0;
        std::string name;
        if (!ReadQuoted(line, position, name) || position >= line.size() || line[position] != '=')
            continue;  // not a setting: ignored
        if (auto value = ReadValue(line, position + 1))
            document[current].settings.push_back({name, *value});
    }
    return document;
}

// Writes the form that Parse reads. Sections without settings are left out, and lines that Parse
// ignored are not in the document, so a rewrite drops them. The nameless section has no header and
// must therefore stay first, or its values would be read into the section before it.
std::string Serialize(const Document& document)
{
    std::ostringstream text;
    bool first = true;
    for (const Section& section : document) {
        if (section.settings.empty())
            continue;
        if (!section.name.empty())
            text << (first ? "" : "\n") << '[' << section.name << "]\n";
        first = false;
        for (const Setting& setting : section.settings) {
            text << QuoteEscaped(setting.name) << '=';
            if (setting.value.isNumber) {
                // The prefix, 8 digits and the terminating zero take 15 characters. The number 31
                // becomes "dword:0000001f".
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(setting.value.number));
                text << digits << '\n';
            } else {
                text << QuoteEscaped(setting.value.text) << '\n';
            }
        }
    }
    return text.str();
}

Document Load(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    // A file that cannot be opened counts as an empty one, so that the first write can start from
    // it.
    return stream ? Parse(stream) : Document(1);
}

// The result points into the document and is valid only as long as that lives unchanged; null when
// the value is missing.
const SettingValue* Lookup(const Document& document, const std::string& section, const std::string& name)
{
    // The last of repeated entries wins, as the writer keeps only one.
    const SettingValue* found = nullptr;
    for (const Section& candidate : document)
        if (EqualsNoCase(candidate.name, section))
            for (const Setting& setting : candidate.settings)
                if (EqualsNoCase(setting.name, name))
                    found = &setting.value;
    return found;
}

// Replaces a value or adds it. The new entry goes to the end of the first section of that name and
// takes the new spelling, since names match without regard to case.
void Store(Document& document, const std::string& section, const std::string& name, const SettingValue& value)
{
    Section* target = nullptr;
    for (Section& candidate : document)
        if (EqualsNoCase(candidate.name, section)) {
            // Repeated entries of a hand-edited file collapse into the new one.
            std::erase_if(candidate.settings, [&](const Setting& s) { return EqualsNoCase(s.name, name); });
            if (!target)
                target = &candidate;
        }
    if (!target) {
        document.push_back({section, {}});
        target = &document.back();
    }
    target->settings.push_back({name, value});
}

void CreateFolders(const std::string& folder)
{
    // Makes each parent in turn: for "/h/.config/Group" first "/h", then "/h/.config", then the
    // whole path, for which substr gets npos. The search starts at 1 to skip the leading "/". A
    // folder that already exists, perhaps just made by another process, is no failure.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            const int code = errno;
            ThrowWithSystemText("Failed to create folder\n" + prefix + "\n", code);
        }
        if (slash == std::string::npos)
            return;
    }
}

[[noreturn]] void ThrowWriteFailure(const std::string& file, int code)
{
    ThrowWithSystemText("Failed to write settings file\n" + file + "\n", code);
}

// Holds the writers' lock of one settings file.
class WriterLock : public CFileLock {
public:
    // The lock is a file beside the settings file, so the folder must exist first. A constructor
    // that returns means the lock is held; otherwise it throws.
    explicit WriterLock(const std::string& file) : CFileLock(file + ".lock")
    {
        if (!IsHeld())
            ThrowWriteFailure(file, Error());
    }
};

// Turns the error code of the write into an exception. The temporary file is made in the settings
// file's own folder.
void WriteAtomically(const std::string& folder, const std::string& file, const std::string& text)
{
    if (int code = WriteFileAtomically(file, text, folder + "/.settings-XXXXXX.tmp", 4, 0600))
        ThrowWriteFailure(file, code);
}

// One flag for the settings of the whole process. Writers look at it after checking the key, so a
// bad key throws even while writes are held.
std::atomic<bool> writesHeld{false};

void Write(const std::string& keyPath, const std::string& valueName, const SettingValue& value)
{
    const std::optional<KeyLocation> location = Locate(keyPath);
    if (!location)
        ThrowRuntimeError("Not a settings key:\n" + keyPath);
    if (writesHeld)
        return;
    CreateFolders(location->folder);
    WriterLock lock(location->file);
    // Loaded under the lock, so that what an earlier writer stored is kept.
    Document document = Load(location->file);
    Store(document, location->section, valueName, value);
    WriteAtomically(location->folder, location->file, Serialize(document));
}

// The caller supplies the document because the returned pointer points into it. Null stands for a
// bad key as well as for a missing file or value.
const SettingValue* Read(const std::string& keyPath, const std::string& valueName, Document& document)
{
    const std::optional<KeyLocation> location = Locate(keyPath);
    if (!location)
        return nullptr;
    document = Load(location->file);
    return Lookup(document, location->section, valueName);
}

}  // namespace

// The file need not exist; the path is empty when the key is not valid.
std::string GetSettingsFilePath(const std::string& keyPath)
{
    const std::optional<KeyLocation> location = Locate(keyPath);
    return location ? location->file : std::string();
}

std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                               const std::string& defaultValue)
{
    Document document;
    const SettingValue* value = Read(keyPath, valueName, document);
    // Types are not converted: a number stored under the name gives the default, as a missing
    // value does.
    return value && !value->isNumber ? value->text : defaultValue;
}

int ClampStoredCount(std::uint32_t count)
{
    // Compared while still unsigned: 0xFFFFFFFF cast first would be -1 and pass as a small count.
    return count > static_cast<std::uint32_t>(MaxStoredCount) ? MaxStoredCount : static_cast<int>(count);
}

std::uint32_t ReadRegistryDword(const std::string& keyPath, const std::string& valueName, std::uint32_t defaultValue)
{
    Document document;
    const SettingValue* value = Read(keyPath, valueName, document);
    return value && value->isNumber ? value->number : defaultValue;
}

void WriteRegistryString(const std::string& keyPath, const std::string& valueName, const std::string& value)
{
    Write(keyPath, valueName, {false, value, 0});
}

void WriteRegistryDword(const std::string& keyPath, const std::string& valueName, std::uint32_t value)
{
    Write(keyPath, valueName, {true, {}, value});
}

// Stores all values with one lock, one load and one write. They all go into the key's own section;
// the path that ListRegistryTree puts into its values is not looked at here.
void WriteRegistryValues(const std::string& keyPath, const std::vector<RegistryValue>& values)
{
    if (values.empty())
        return;
    const std::optional<KeyLocation> location = Locate(keyPath);
    if (!location)
        ThrowRuntimeError("Not a settings key:\n" + keyPath);
    if (writesHeld)
        return;
    CreateFolders(location->folder);
    WriterLock lock(location->file);
    Document document = Load(location->file);
    // One pass over the key's entries whatever the number of values.
    std::unordered_set<std::string> names;
    for (const RegistryValue& value : values)
        names.insert(ToLower(value.name));
    Section* target = nullptr;
    for (Section& candidate : document)
        if (EqualsNoCase(candidate.name, location->section)) {
            std::erase_if(candidate.settings, [&](const Setting& s) { return names.count(ToLower(s.name)) != 0; });
            if (!target)
                target = &candidate;
        }
    if (!target) {
        document.push_back({location->section, {}});
        target = &document.back();
    }
    // A name given twice keeps its last value, as single writes would.
    std::unordered_set<std::string> written;
    std::vector<Setting> settings;
    // Walking backwards meets the last value of a name first, and the reversed insert restores the
    // order. A=1, B=2, a=3 is collected as a=3, B=2 and stored as B=2, a=3.
    for (auto value = values.rbegin(); value != values.rend(); ++value)
        if (written.insert(ToLower(value->name)).second)
            settings.push_back({value->name, {value->isNumber, value->text, value->number}});
    target->settings.insert(target->settings.end(), settings.rbegin(), settings.rend());
    WriteAtomically(location->folder, location->file, Serialize(document));
}

namespace {

// Whether the section lies in the key tree of root; below is its path under
// root ("" for root itself).
bool InKeyTree(const std::string& section, const std::string& root, std::string& below)
{
    if (EqualsNoCase(section, root)) {
        below.clear();
        return true;
    }
    // The program key has an empty section name and contains every section of its file.
    if (root.empty()) {
        below = section;
        return true;
    }
    // The separator must follow the root's name: for the root "Win", "Win\Pos" lies below it as
    // "Pos", while "Window" does not.
    if (section.size() > root.size() && section[root.size()] == '\\' &&
        EqualsNoCase(section.substr(0, root.size()), root)) {
        below = section.substr(root.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

// Lists the values of the key and its subkeys in file order. Entries repeated in the file are all
// listed; a bad key or a missing file gives an empty list.
std::vector<RegistryValue> ListRegistryTree(const std::string& keyPath)
{
    std::vector<RegistryValue> values;
    const std::optional<KeyLocation> location = Locate(keyPath);
    if (!location)
        return values;
    std::string below;
    for (const Section& section : Load(location->file)) {
        if (!InKeyTree(section.name, location->section, below))
            continue;
        for (const Setting& setting : section.settings)
            values.push_back({below, setting.name, setting.value.isNumber, setting.value.text, setting.value.number});
    }
    return values;
}

// Tells three cases apart: a missing key or file leaves ENOENT in keyError, an unreadable file its
// own error, and an existing key 0, with value set only if the name was found.
RegistryRead ReadRegistryValue(SettingsScope scope, const std::string& keyPath, const std::string& valueName)
{
    RegistryRead read;
    read.keyError = ENOENT;
    std::optional<KeyLocation> location;
    if (scope == SettingsScope::User) {
        location = Locate(keyPath);
    } else {
        for (const std::string& folder : SystemConfigFolders()) {
            location = Locate(keyPath, folder);
            struct stat info {};
            // The first folder that has the file wins. Errors other than a missing path, such as a
            // denied one, also end the search, so that the open below reports them instead of a
            // later folder answering.
            if (!location || ::stat(location->file.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR))
                break;
        }
    }
    if (!location)
        return read;
    // Cleared so that an old error is not taken for this one; EIO stands in when the failed open
    // sets none.
    errno = 0;
    std::ifstream stream(location->file, std::ios::binary);
    if (!stream) {
        read.keyError = errno ? errno : EIO;
        return read;
    }
    const Document document = Parse(stream);
    std::string below;
    // A key also exists when only its subkeys have sections. For the program key this always
    // holds, as Parse always makes the nameless section.
    if (!std::any_of(document.begin(), document.end(), [&](const Section& section) {
            return InKeyTree(section.name, location->section, below);
        }))
        return read;
    read.keyError = 0;
    if (const SettingValue* value = Lookup(document, location->section, valueName))
        read.value = RegistryValue{{}, valueName, value->isNumber, value->text, value->number};
    return read;
}

// A write that has already passed its check still finishes after this returns.
void HoldSettingsWrites(bool hold) { writesHeld = hold; }

bool SettingsWritesHeld() { return writesHeld; }

bool DeleteRegistryValue(const std::string& keyPath, const std::string& valueName)
{
    const std::optional<KeyLocation> location = Locate(keyPath);
    if (!location)
        ThrowRuntimeError("Not a settings key:\n" + keyPath);
    if (writesHeld)
        return false;
    struct stat info {};
    // Without a file there is nothing to delete, and the lock's folder may be missing. Other
    // failures go on to the lock.
    if (::stat(location->file.c_str(), &info) != 0 && errno == ENOENT)
        return false;
    WriterLock lock(location->file);
    Document document = Load(location->file);
    bool removed = false;
    // Repeats are removed from all sections of that name, or an older one would become the value.
    // The "|=" keeps the loop erasing after the first hit, where "||" would skip the call.
    for (Section& section : document)
        if (EqualsNoCase(section.name, location->section))
            removed |= std::erase_if(section.settings, [&](const Setting& s) { return EqualsNoCase(s.name, valueName); }) > 0;
    if (removed)
        WriteAtomically(location->folder, location->file, Serialize(document));
    return removed;
}

void DeleteRegistryTree(const std::string& keyPath)
{
    const std::optional<KeyLocation> location = Locate(keyPath);
    if (!location)
        ThrowRuntimeError("Not a settings key:\n" + keyPath);
    if (writesHeld)
        return;
    // A program that never wrote a setting has no folder to lock in.
    struct stat info {};
    if (::stat(location->file.c_str(), &info) != 0 && errno == ENOENT)
        return;
    WriterLock lock(location->file);
    // The program key is the whole file: it goes rather than staying empty,
    // and its lock with it, removed while held so no writer is inside.
    if (location->section.empty()) {
        // Another process may have removed the file since the look above; that is the wanted
        // result too.
        if (::unlink(location->file.c_str()) != 0 && errno != ENOENT) {
            const int code = errno;
            ThrowWriteFailure(location->file, code);
        }
        ::unlink((location->file + ".lock").c_str());
        return;
    }
    Document document = Load(location->file);
    std::string below;
    const std::size_t before = document.size();
    // The nameless section never lies below a named key, so the program key's own values survive.
    std::erase_if(document, [&](const Section& section) { return InKeyTree(section.name, location->section, below); });
    // An unchanged count means that the key had no section, and the file is left as it is.
    if (document.size() == before)
        return;
    if (document.empty())
        document.resize(1);
    WriteAtomically(location->folder, location->file, Serialize(document));
}

}  // namespace utils
