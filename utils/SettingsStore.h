#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The settings store that takes the place of the registry: one file per
// program key, readable by every program and library. "Software\QOR\vexdesk"
// is $XDG_CONFIG_HOME/QOR/vexdesk.ini (~/.config when the variable is unset);
// the sub-keys below the program key are the file's sections. Values are
// texts or 32-bit numbers. Section and value names are compared ignoring
// case; the vendor and program parts name a folder and a file, and so match
// exactly.
//
// The file reads as:
//   "name"="text"            (\\, \" and \n escaped)
//   "count"=dword:0000007b
//   [Windows\Main]
//   "placement"="1,[-1,-1],[10,20,800,600]"
//
// Reads need only read access and never throw: a missing file, key or value,
// or a value of the other type, gives the default. Writes replace the file in
// one step (a temporary file renamed onto it, mode 0600), so a reader sees
// the old or the new file, never a partial one; writers of one file take
// turns.

namespace utils {

// The file of a key path ("Software\Vendor\Program[\Sub\Keys]", "\" or "/"
// separated, "Software" optional); empty when the path names no program key.
std::string GetSettingsFilePath(const std::string& keyPath);

std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                               const std::string& defaultValue);
std::uint32_t ReadRegistryDword(const std::string& keyPath, const std::string& valueName,
                                std::uint32_t defaultValue);

// A count of numbered values ("UserToolCount", "ModelCount") read from the
// store, which the user may edit, is held to this many, so a huge value
// cannot make a menu, the options or a folder walk loop that often.
inline constexpr int MaxStoredCount = 1000;
int ClampStoredCount(std::uint32_t count);

// Create the file, its folders and the section as needed; throw
// std::runtime_error naming the file when it cannot be written.
void WriteRegistryString(const std::string& keyPath, const std::string& valueName, const std::string& value);
void WriteRegistryDword(const std::string& keyPath, const std::string& valueName, std::uint32_t value);

// One stored value of a key tree; section is the sub-key path below the
// listed key ("" for the key itself).
struct RegistryValue {
    std::string section;
    std::string name;
    bool isNumber = false;
    std::string text;
    std::uint32_t number = 0;
};
// Every value of the key and its sub-keys, in file order; empty when nothing
// is stored.
std::vector<RegistryValue> ListRegistryTree(const std::string& keyPath);

// Writes the values into the key itself (their section is not used) in one
// replacement of the file, whatever their number. Throws as the writes do.
void WriteRegistryValues(const std::string& keyPath, const std::vector<RegistryValue>& values);

// Where a read looks: the user's store, or the system's (read only): the
// first folder of $XDG_CONFIG_DIRS (/etc/xdg by default) that holds the
// program's file, with the same layout below it.
enum class SettingsScope { User, System };

// A read that tells a missing key from a missing value. keyError is 0 when
// the key is stored (its file exists and holds the key or a key below it),
// otherwise the errno that says why it cannot be read (ENOENT when it is not
// stored or the path names no program key). value is empty when the key is
// not stored or does not hold the value.
struct RegistryRead {
    int keyError = 0;
    std::optional<RegistryValue> value;
};
RegistryRead ReadRegistryValue(SettingsScope scope, const std::string& keyPath, const std::string& valueName);

// A run that must leave the user's settings as they are (vexdesk taking
// pictures of its dialogs) holds every write and removal of this process:
// they change nothing, and reads answer what the files hold.
void HoldSettingsWrites(bool hold);
bool SettingsWritesHeld();

// Removes one value of the key; false when it was not stored. Throws as the
// writes do.
bool DeleteRegistryValue(const std::string& keyPath, const std::string& valueName);

// Removes the key with its values and every sub-key below it; nothing
// happens when none is stored. The program key itself takes its file with
// it. Throws as the writes do.
void DeleteRegistryTree(const std::string& keyPath);

}  // namespace utils
