#pragma once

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
inline constexpr const char* kSettingsKey = "Software\\QOR\\vexdesk";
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
};

// Empty when the folder may be removed as an installation; otherwise the
// reason. home is compared as given and as resolved.
std::string CheckInstallRoot(const std::string& root, const std::string& home);

// The installation folder vexdesk recorded; empty when none.
std::string GetInstallFolder();

// Throws std::runtime_error with "Morvex installation not found!" when the
// root fails the checks, and with "Cannot open list file" when the list
// cannot be read.
Plan MakePlan(const std::string& root);

// Removes what the plan names; the menu folders and the settings only when
// the plan's files and folders were attempted.
Result Execute(const Plan& plan, bool removeSettings = true);

// The confirmation text, the dry run's listing and the closing report.
std::string ConfirmationText(const std::string& root);
std::string FormatPlan(const Plan& plan);
std::string FormatResult(const Result& result);

// Absolute paths of the planned removals, in order.
std::vector<std::string> PlannedPaths(const Plan& plan);

// $XDG_DATA_HOME/applications/morvex and, when writable, the same below
// the first $XDG_DATA_DIRS folder.
std::vector<std::string> MenuFolders();

}  // namespace uninstall
