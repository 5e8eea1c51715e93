#include "java/kbtlink/KbtHost.h"

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>

#include "java/kbtlink/KbtFiles.h"
#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "utils/DirManager.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

namespace kbtlink {

namespace {

const char* const kRuntimeKey = "Software\\QOR\\vexdesk\\Runtime";
const char* const kDirsKey = "Software\\QOR\\vexdesk\\Settings\\Dirs";

// The stored count as the signed number it was written as, held to what
// vexdesk offers.
int CountFromStore(std::uint32_t stored)
{
    return static_cast<std::int32_t>(stored) < 0 ? 0 : utils::ClampStoredCount(stored);
}

std::string SubmodelsFolder(const std::string& installFolder)
{
    return installFolder.empty() ? std::string() : installFolder + "/submodels";
}

// The folder of a file named without one (a bare name given by the caller)
// is the current folder; an empty model folder, though, finds nothing.
std::string ReferringFolder(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

// What load finds in the referring folder, else in the first model folder
// that has it, as the front end searches; null when none has it.
template <class Load>
auto SearchModelFolders(const std::string& firstFolder, Load load) -> decltype(load(std::string()))
{
    if (auto* found = load(ReferringFolder(firstFolder)))
        return found;
    for (const std::string& folder : ReadModelFolders())
        if (auto* found = load(folder))
            return found;
    return nullptr;
}

// The file "<name>.<extension>" (names ignoring case) in the folder or below
// it, read whole; false when there is none or it is empty or unreadable.
bool ReadModelFile(const std::string& name, const char* extension, const std::string& folder, std::string& path,
                   std::string& text)
{
    if (folder.empty() || name.empty())
        return false;
    path = utils::FindFileIgnoringCase(folder, utils::ToLower(name) + "." + extension);
    return !path.empty() && TryReadFileText(path, text) && !text.empty();
}

}  // namespace

std::string ReadInstallFolder()
{
    return utils::ReadRegistryString(kRuntimeKey, "Path", "");
}

std::vector<std::string> ReadModelFolders()
{
    // One read of the store; the list is no longer than the clamped count.
    int count = 1;
    std::map<int, std::string> stored;
    for (const utils::RegistryValue& value : utils::ListRegistryTree(kDirsKey)) {
        if (!value.section.empty())
            continue;
        if (utils::EqualsNoCase(value.name, "ModelCount")) {
            if (value.isNumber)
                count = CountFromStore(value.number);
        } else if (!value.isNumber && utils::StartsWith(value.name, "Model", false) && value.name.size() > 5 &&
                   value.name.size() <= 15 && value.name[5] != '0' &&
                   value.name.find_first_not_of("0123456789", 5) == std::string::npos) {
            const long long i = std::stoll(value.name.substr(5));
            if (i <= std::numeric_limits<int>::max())
                stored[static_cast<int>(i)] = value.text;
        }
    }
    std::vector<std::string> folders;
    if (count <= 0)
        return folders;
    folders.push_back(SubmodelsFolder(ReadInstallFolder()));
    for (const auto& [i, folder] : stored)
        if (i < count) {
            folders.resize(static_cast<std::size_t>(i), std::string());
            folders.push_back(folder);
        }
    return folders;
}

CSystemInfo* LoadSubmodelFrom(const std::string& name, const std::string& folder)
{
    std::string path;
    std::string text;
    if (!ReadModelFile(name, utils::FileExtensions::Submodel, folder, path, text))
        return nullptr;
    CMemoryInputDevice device(std::move(text), path.c_str(), 0);
    // A submodel reached again through the files it uses is not read again.
    CSubmodelChain chain(name);
    CMorvexParser parser(&device);
    return HandOverParseResult(parser.ParseSystem(name.c_str()));
}

CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& firstFolder, int)
{
    return SearchModelFolders(firstFolder, [&](const std::string& folder) { return LoadSubmodelFrom(name, folder); });
}

CFunctionInfo* LoadFunctionInfo(const std::string& name, const std::string& folder)
{
    if (name.empty())
        return nullptr;
    const std::string path =
        ReferringFolder(folder) + "/" + name + "." + utils::FileExtensions::FunctionSpecification;
    std::string text;
    if (!TryReadFileText(path, text) || text.empty())
        return nullptr;
    CMemoryInputDevice device(std::move(text), path.c_str(), 0);
    CMorvexParser parser(&device);
    return HandOverParseResult(parser.ParseFunctionSpecification(name));
}

CCatalog* LoadCatalogFrom(const std::string& name, const std::string& folder)
{
    std::string path;
    std::string text;
    if (!ReadModelFile(name, utils::FileExtensions::Catalog, folder, path, text))
        return nullptr;
    CMemoryInputDevice device(std::move(text), path.c_str(), 0);
    CMorvexParser parser(&device);
    return HandOverParseResult(parser.ParseCatalog(name));
}

CCatalog* FindCatalog(const std::string& name, const std::string& firstFolder, int)
{
    return SearchModelFolders(firstFolder, [&](const std::string& folder) { return LoadCatalogFrom(name, folder); });
}

CSystemInfo* CKbtHost::FindSubmodelInfo(const std::string& name, const std::string& folder, int flag)
{
    return kbtlink::FindSubmodelInfo(name, folder, flag);
}

CFunctionInfo* CKbtHost::LoadFunctionInfo(const std::string& fileName, const std::string& folder, int)
{
    return kbtlink::LoadFunctionInfo(fileName, folder);
}

CCatalog* CKbtHost::FindCatalog(const std::string& name, const std::string& folder, int flag)
{
    return kbtlink::FindCatalog(name, folder, flag);
}

void InstallHost()
{
    static CKbtHost host;
    static std::once_flag installed;
    std::call_once(installed, [] { SetParserHost(&host); });
}

}  // namespace kbtlink
