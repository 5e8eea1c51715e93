#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Removal of an installation: the files its list names, the folders below
// its root that become empty, vexdesk's settings and the menu folders.
// A plan is computed first and then carried out, so a dry run shows exactly
// what a real run removes. Every path below the root is reached from the
// root's descriptor one component at a time without following a link, so
// nothing outside the root is ever touched.

namespace uninstall {

inline constexpr const char* kProductTitle = "Morvex";
inline constexpr const char* kListFileName = "setup.lst";
// A larger list is refused rather than read whole.
inline constexpr std::uint64_t kMostListBytes = std::uint64_t{64} << 20;
inline constexpr const char* kSettingsKey = "Software\\QOR\\vexdesk";
// Beside the settings file: the lock of the running vexdesk's session.
inline constexpr const char* kSessionLockSuffix = ".session";
inline constexpr const char* kInstallFolderKey = "Software\\QOR\\vexdesk\\Runtime";

struct Plan {
    std::string root;                       // absolute, checked
    std::vector<std::string> files;         // below the root, relative, in removal order
    std::vector<std::string> folders;       // below the root, relative, children before parents; "." is the root
    std::vector<std::string> keptFolders;   // folders that keep something the list does not name
    std::vector<std::string> refused;       // list lines or entries not followed, with the reason
    std::vector<std::string> menuFolders;   // absolute menu folders removed with their contents
};

struct Result {
    std::vector<std::string> notRemoved;    // absolute paths with the reason
    std::vector<std::string> kept;          // absolute folders that keep what the list does not name
    bool listedFileRemains = false;         // a listed file is among notRemoved
};

// Empty when the folder may be removed as an installation; otherwise the
// reason. home is compared as given and as resolved.
std::string CheckInstallRoot(const std::string& root, const std::string& home);

// The installation folder vexdesk recorded; empty when none.
std::string GetInstallFolder();

// Throws std::runtime_error with "Morvex installation not found!" when the
// root fails the checks, and with "Cannot open list file" when the list
// cannot be read, is no regular file or is larger than kMostListBytes.
Plan MakePlan(const std::string& root);

// Removes what the plan names; the menu folders and the settings only when
// the plan's files and folders were attempted.
Result Execute(const Plan& plan, bool removeSettings = true);

// The confirmation text, naming the plan's folders and the settings file.
std::string ConfirmationText(const Plan& plan);
// The dry run's listing.
std::string FormatPlan(const Plan& plan);
// What could not be removed; empty when everything planned went.
std::string FormatResult(const Result& result);
// The kept folders, one "keep" line each as the dry run names them.
std::string FormatKept(const Result& result);
// The program's exit status: kept folders are the intended outcome, so only
// a listed file that is still there makes it 1.
int ExitStatus(const Result& result);

// Absolute paths of the planned removals, in order.
std::vector<std::string> PlannedPaths(const Plan& plan);

// $XDG_DATA_HOME/applications/morvex and, when writable, the same below
// the first $XDG_DATA_DIRS folder.
std::vector<std::string> MenuFolders();

}  // namespace uninstall
