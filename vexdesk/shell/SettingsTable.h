#pragma once

#include "utils/SettingsStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The application's named settings: one table of 45 records read and written
// by number, the style keys of the eight drawing contexts, integer arrays,
// window positions and the export of the settings as registry-script text.
// Everything lives in the settings store under "Software\QOR\vexdesk".

namespace vexdesk {

inline constexpr const char* ProgramKey = "Software\\QOR\\vexdesk";

struct SettingRecord {
    const char* section;
    const char* key;
    const char* defaultText;
};
inline constexpr int SettingCount = 47;
const SettingRecord& GetSettingRecord(int n);

// Setting numbers the shell uses by name.
namespace setting {
inline constexpr int AutosaveEnabled = 7;
inline constexpr int AutosaveFreq = 8;
inline constexpr int DataDir = 24;
// Settings\OrCAD "Netlist": the DOS netlister program; no options page edits it.
inline constexpr int OrcadNetlist = 26;
inline constexpr int ProxyUserName = 32;
inline constexpr int ProxyPassword = 33;
inline constexpr int RuntimePath = 42;
inline constexpr int RuntimeVersion = 43;
inline constexpr int RuntimeReleaseDate = 44;
// Read by qorStart, with the same defaults.
inline constexpr int ModelServer = 45;
inline constexpr int ServerTimeout = 46;
}  // namespace setting

using utils::ClampStoredCount;
using utils::MaxStoredCount;

// The autosave period in seconds within the Editor page's range 20..5000;
// a period of 0 would save without pause.
int ClampAutosavePeriod(int seconds);

// The record's default when nothing or the empty text is stored; record 24
// is the data folder (GetDataDir).
std::string GetSetting(int n);
// The record's default (atoi) when nothing is stored or the stored number is
// the marker 2000000000.
int GetSettingInt(int n);
void WriteSetting(int n, const std::string& text);
void WriteSettingInt(int n, int value);

// Style sections 0-7 (plot Display, Clip, Print, Export, then the same for
// diagrams) and style keys 0 "FontFace" ("Arial"), 1 "FontSize" ("8").
inline constexpr int StyleSectionCount = 8;
inline constexpr int StyleKeyCount = 2;
const char* StyleSectionName(int s);
std::string GetStyleSetting(int s, int k);
int GetStyleSettingInt(int s, int k);
void WriteStyleSetting(int s, int k, const std::string& text);
void WriteStyleSettingInt(int s, int k, int value);

// Values E0..E<n-1> of a section; elements never stored keep the caller's.
void ReadIntArray(const std::string& section, int* values, int n);
void WriteIntArray(const std::string& section, const int* values, int n);

// "position" of a section: "[x,y]" or "[left,top,right,bottom]".
struct WindowPoint {
    int x = 0;
    int y = 0;
};
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
// True when both numbers were read; the point is filled as far as they were.
bool ParseWindowPosition(const std::string& text, WindowPoint& point);
bool ParseWindowRect(const std::string& text, WindowRect& rect);
bool ReadWindowPosition(const std::string& section, WindowPoint& point);
bool ReadWindowRect(const std::string& section, WindowRect& rect);
void WriteWindowPosition(const std::string& section, const WindowPoint& point);
void WriteWindowRect(const std::string& section, const WindowRect& rect);

// "HKEY_CLASSES_ROOT" ... for the five predefined roots, "HKEY_???" else.
enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, Other };
std::string GetRootKeyName(RootKey root);
std::string MakeProfileKeyPath(const std::string& company, const std::string& application,
                               const std::string& section);

// Files of every kind are opened by the desktop's opener here: the path of
// "xdg-open" when it is on PATH, else empty. The description names it.
std::string FindAssociatedProgram(const std::string& extension, std::string* description = nullptr,
                                  int* iconIndex = nullptr);

// The key tree below the current user's path as registry-script text: a
// "[root\path]" header per key, then "name"="text" or "name"=dword:hhhhhhhh
// lines and an empty line; sub-keys follow their key. The proxy's user name
// and password are written as "" and every address loses its user name and
// password (WithoutAddressUserInfo), so the text can go into a bug report.
std::string ExportRegistryText(RootKey root, const std::string& path);

// The text with the user information of each address taken out:
// "http://bob:pw@proxy:3128/x" -> "http://proxy:3128/x", and a whole value
// "bob:pw@proxy:3128" -> "proxy:3128". Other text stays as it is.
std::string WithoutAddressUserInfo(const std::string& text);

}  // namespace vexdesk
