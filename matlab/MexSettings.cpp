/*
 * Answers each question about vexdesk's settings with a fresh read of the settings store; no value
 * is kept here between calls. The getters supply a default for a value that is not set, while the
 * solver path is refused with an error when the recorded choice cannot be run locally. Folder
 * lists and path expansion build on the installation folder, so that one value decides most of the
 * results.
 */
#include "matlab/MexSettings.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

namespace qor_mex {

namespace {

const std::string RuntimeKey = std::string(VexdeskKey) + "\\Runtime";
const std::string DirsKey = std::string(VexdeskKey) + "\\Settings\\Dirs";
const std::string SolverKey = std::string(VexdeskKey) + "\\Settings\\Solver";

// The local kinds 2 to 4 all run the one solver program of the installation.
constexpr const char* SolverProgramName = "solver";

}  // namespace

std::string GetInstallationFolder() { return utils::ReadRegistryString(RuntimeKey, "Path", ""); }

// The count as the signed number it was written as, held to what vexdesk
// offers: none below one, at most MaxStoredCount.
int ModelCountFromStore(std::uint32_t stored)
{
    // The cast comes before the comparison: a stored 0xffffffff is -1 and gives 0, where an
    // unsigned test would take it for a huge count.
    return static_cast<std::int32_t>(stored) <= 0 ? 0 : utils::ClampStoredCount(stored);
}

int GetModelCount() { return ModelCountFromStore(utils::ReadRegistryDword(DirsKey, "ModelCount", 1)); }

std::string GetModelFolder(int i)
{
    // The index is not compared with ModelCount, so a folder stored beyond the count is still
    // returned.
    if (i == 0)
        return GetInstallationFolder() + "/submodels";
    return utils::ReadRegistryString(DirsKey, "Model" + std::to_string(i), "");
}

std::vector<std::string> GetModelFolderList()
{
    // One read of the store for the count and all folders; the last of
    // repeated names wins, as a single read finds it.
    std::map<std::string, const utils::RegistryValue*> named;
    // The map holds pointers into this vector, which must therefore stay alive and unchanged until
    // the folders are copied out.
    const std::vector<utils::RegistryValue> values = utils::ListRegistryTree(DirsKey);
    for (const utils::RegistryValue& value : values)
        if (value.section.empty())
            named[utils::ToLower(value.name)] = &value;
    const auto count = named.find("modelcount");
    // A count that is missing or stored as text means 1, the same default as in GetModelCount.
    const int n = count == named.end() || !count->second->isNumber ? 1 : ModelCountFromStore(count->second->number);
    std::vector<std::string> folders;
    if (n <= 0)
        return folders;
    // Every place starts as an empty string, so an unset folder keeps its position and the index
    // stays the folder's number.
    folders.resize(static_cast<std::size_t>(n));
    folders[0] = GetInstallationFolder() + "/submodels";
    for (int i = 1; i < n; ++i)
        if (const auto found = named.find("model" + std::to_string(i)); found != named.end() && !found->second->isNumber)
            folders[static_cast<std::size_t>(i)] = found->second->text;
    return folders;
}

std::string GetModelFolders(const std::string& separator)
{
    std::string text;
    const std::vector<std::string> folders = GetModelFolderList();
    // Empty folders keep their place: "a", "" and "c" joined with ";" give "a;;c".
    for (std::size_t i = 0; i < folders.size(); ++i)
        text += (i ? separator : std::string()) + folders[i];
    return text;
}

std::string ExpandPath(const std::string& spec)
{
    const std::string installation = GetInstallationFolder();
    // The data folder goes in first because it may itself hold the later markers: with Data
    // "%MORVEX%/data" and the installation "/opt/m", "%DATA%/x" ends as "/opt/m/data/x".
    std::string path = utils::ReplaceAll(spec, "%DATA%", utils::ReadRegistryString(DirsKey, "Data", ""));
    path = utils::ReplaceAll(path, "%PROBLEMS%", installation + "/problems");
    return utils::ReplaceAll(path, "%MORVEX%", installation);
}

std::string GetLocalSolverPath()
{
    const std::string installation = GetInstallationFolder();
    // An unset type reads as -1 and so falls under "No solver is selected" below.
    const auto kind = static_cast<std::int32_t>(utils::ReadRegistryDword(SolverKey, "Type", 0xffffffffu));
    if (kind == 0 || kind == 1)
        throw std::runtime_error("Remote solver is selected in the Morvex environment.\nPlease select local solver");
    if (kind < 0 || kind > 4)
        throw std::runtime_error("No solver is selected in the Morvex environment.\nPlease select local solver");
    if (installation.empty())
        throw std::runtime_error("failed to find installation of Morvex for Windows");
    return installation + "/" + SolverProgramName;
}

std::string GetSolverServiceAddress() { return utils::ReadRegistryString(SolverKey, "Address", "localhost:3000"); }

std::string GetModelServerAddress() { return utils::ReadRegistryString(SolverKey, "ModelServer", "localhost:1010"); }

int GetServerTimeoutMs()
{
    // Seconds; 0 would wait for ever on a silent peer.
    const auto seconds = static_cast<std::int32_t>(utils::ReadRegistryDword(SolverKey, "ServerTimeout", 30));
    // Clamping before the multiplication keeps the result within an int: at most 3600000, and at
    // least 1000 for zero or a negative setting.
    return std::clamp(seconds, 1, 3600) * 1000;
}

int GetVerbosityLevel() { return static_cast<std::int32_t>(utils::ReadRegistryDword(RuntimeKey, "VerbosityLevel", 0)); }

}  // namespace qor_mex
