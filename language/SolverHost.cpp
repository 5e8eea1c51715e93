#include "language/SolverHost.h"

#include <list>

#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "utils/DirManager.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

namespace qor_solver {

namespace {

std::string NormalizeFolder(const std::string& folder)
{
    std::string result = utils::TranslateCharacters(folder, "\\", "/");
    return result.empty() ? std::string(".") : result;
}

// The entry of the list matching the name: the exact spelling first, else the
// first in sorted order that differs only in case.
const std::string* MatchEntry(const std::list<std::string>& entries, const std::string& name)
{
    for (const std::string& entry : entries)
        if (entry == name)
            return &entry;
    for (const std::string& entry : entries)
        if (utils::EqualsNoCase(entry, name))
            return &entry;
    return nullptr;
}

// The relative name resolved part by part inside the folder itself.
std::string ResolveInFolder(const std::string& folder, const std::vector<std::string>& parts)
{
    std::string path = folder;
    std::list<std::string> entries;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (last)
            utils::DirManager::ListFiles(entries, path, false);
        else
            utils::DirManager::ListDirectories(entries, path, false);
        const std::string* match = MatchEntry(entries, parts[i]);
        if (!match)
            return std::string();
        path += "/" + *match;
    }
    return path;
}

std::string FindInTree(const std::string& folder, const std::vector<std::string>& parts)
{
    std::string found = ResolveInFolder(folder, parts);
    if (!found.empty())
        return found;
    std::list<std::string> folders;
    utils::DirManager::ListDirectories(folders, folder, false);
    for (const std::string& sub : folders) {
        found = FindInTree(folder + "/" + sub, parts);
        if (!found.empty())
            return found;
    }
    return std::string();
}

}  // namespace

std::vector<std::string> SplitModelFolders(const std::string& models)
{
    std::vector<std::string> folders;
    utils::SplitString(folders, models, ';');
    for (std::string& folder : folders)
        folder = NormalizeFolder(folder);
    return folders;
}

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : utils::TranslateCharacters(name, "\\", "/")) {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (part.empty())
        return std::string();
    parts.push_back(part);
    return FindInTree(NormalizeFolder(folder), parts);
}

CSolverHost::CSolverHost(std::vector<std::string> modelFolders) : m_modelFolders(std::move(modelFolders)) {}

std::unique_ptr<CMemoryInputDevice> CSolverHost::ReadReferencedFile(const char* extension, const std::string& name,
                                                                    const std::string& folder) const
{
    const std::string fileName = utils::ToLower(name) + "." + extension;
    std::vector<std::string> folders;
    folders.reserve(m_modelFolders.size() + 1);
    folders.push_back(folder);
    folders.insert(folders.end(), m_modelFolders.begin(), m_modelFolders.end());
    for (const std::string& candidate : folders) {
        const std::string path = FindFileIgnoringCase(candidate, fileName);
        if (path.empty())
            continue;
        utils::CTextFile file;
        if (!file.Load(path, false))
            continue;
        return std::make_unique<CMemoryInputDevice>(std::string(file.GetData(), static_cast<std::size_t>(file.GetLength())),
                                                    path.c_str());
    }
    return nullptr;
}

CSystemInfo* CSolverHost::FindSubmodelInfo(const std::string& name, const std::string& folder, int)
{
    std::unique_ptr<CMemoryInputDevice> device = ReadReferencedFile(utils::FileExtensions::Submodel, name, folder);
    if (!device)
        return nullptr;
    CMorvexParser parser(device.get());
    return HandOverParseResult(parser.ParseSystem(name.c_str()));
}

CFunctionInfo* CSolverHost::LoadFunctionInfo(const std::string& fileName, const std::string& folder, int)
{
    std::unique_ptr<CMemoryInputDevice> device =
        ReadReferencedFile(utils::FileExtensions::FunctionSpecification, fileName, folder);
    if (!device)
        return nullptr;
    CMorvexParser parser(device.get());
    return HandOverParseResult(parser.ParseFunctionSpecification(fileName));
}

CCatalog* CSolverHost::FindCatalog(const std::string& name, const std::string& folder, int)
{
    std::unique_ptr<CMemoryInputDevice> device = ReadReferencedFile(utils::FileExtensions::Catalog, name, folder);
    if (!device)
        return nullptr;
    CMorvexParser parser(device.get());
    return HandOverParseResult(parser.ParseCatalog(name));
}

}  // namespace qor_solver
