/*
 * Finds the files a model refers to, loads their text into memory and parses them. The three
 * lookup overrides follow one path: ReadReferencedFile searches the folders, a local parser reads
 * the resulting device, and HandOverParseResult passes the result to the caller. They differ in
 * the file extension and the parse method used, and return null when no file could be read.
 */
#include "language/SolverHost.h"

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
    // The empty check turns an entry such as the middle one of "a;;b" into ".".
    std::string result = utils::TranslateCharacters(folder, "\\", "/");
    return result.empty() ? std::string(".") : result;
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

CSolverHost::CSolverHost(std::vector<std::string> modelFolders) : m_modelFolders(std::move(modelFolders)) {}

std::unique_ptr<CMemoryInputDevice> CSolverHost::ReadReferencedFile(const char* extension, const std::string& name,
                                                                    const std::string& folder) const
{
    // Lower-casing the name does not narrow the search, as the file is looked up ignoring case.
    const std::string fileName = utils::ToLower(name) + "." + extension;
    std::vector<std::string> folders;
    folders.reserve(m_modelFolders.size() + 1);
    // The referring file's folder goes first, so its file wins over one of the same name in a
    // model folder.
    folders.push_back(folder);
    folders.insert(folders.end(), m_modelFolders.begin(), m_modelFolders.end());
    for (const std::string& candidate : folders) {
        const std::string path = utils::FindFileIgnoringCase(candidate, fileName);
        if (path.empty())
            continue;
        utils::CTextFile file;
        // A file that is found but cannot be loaded does not end the search; the next folder gets
        // its turn.
        if (!file.Load(path, false))
            continue;
        // The text is copied because the file object ends with this iteration. Passing the length
        // keeps the copy independent of a terminating zero.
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
    // The parser works on a bare pointer to the device, so the device is declared first and is
    // destroyed after the parser.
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
