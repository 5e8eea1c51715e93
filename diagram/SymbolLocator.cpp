#include "diagram/SymbolLocator.h"

#include <sys/stat.h>

#include <list>

#include "diagram/DiagramFile.h"
#include "diagram/Library.h"
#include "utils/DirManager.h"
#include "utils/MessageSink.h"

namespace diagram {

void IMissingSymbolChooser::ReportNotFound(const std::string& message) { utils::ShowMessage(message); }

CFolderSymbolLocator::CFolderSymbolLocator(ILibrarySymbols& libraries, IMissingSymbolChooser& chooser)
    : m_libraries(libraries), m_chooser(chooser)
{
}

CFolderSymbolLocator::~CFolderSymbolLocator()
{
    for (auto& [name, symbol] : m_cache)
        if (symbol)
            symbol->Release();
}

CDSymbol* CFolderSymbolLocator::Locate(const std::string& library, const std::string& symbol,
                                       const std::string& folder)
{
    const auto cached = m_cache.find(symbol);
    if (cached != m_cache.end()) {
        if (cached->second)
            cached->second->AddRef();
        return cached->second;
    }
    LibraryNameSet found;
    SearchFolder(found, symbol, folder);
    for (int i = 0; i < m_libraries.GetModelDirCount(); ++i) {
        // A model folder that is not set names no folder at all.
        const std::string modelFolder = m_libraries.GetModelDir(i);
        if (!modelFolder.empty())
            SearchFolder(found, symbol, modelFolder);
    }
    CDSymbol* answer = nullptr;
    // A symbol found nowhere is told once the whole read is done, with every
    // other (ReportMissingSymbols): one box however many are missing.
    if (!found.empty()) {
        const std::vector<std::string> offered(found.begin(), found.end());
        std::string chosen;
        m_asked.insert(symbol);
        if (m_chooser.ChooseLibrary(symbol, library, offered, chosen) && !chosen.empty()) {
            m_replaced = true;
            answer = m_libraries.FindLibrarySymbol(chosen, symbol, folder);
        }
    }
    // The lookup's reference stays with the cache; the caller gets one more.
    m_cache.emplace(symbol, answer);
    if (answer)
        answer->AddRef();
    return answer;
}

void CFolderSymbolLocator::SearchFolder(LibraryNameSet& libraries, const std::string& symbol,
                                        const std::string& folder)
{
    const SymbolLibraryIndex& index = IndexOfFolder(folder.empty() ? std::string(".") : folder);
    const auto holders = index.find(utils::ToLower(symbol));
    if (holders != index.end())
        libraries.insert(holders->second.begin(), holders->second.end());
}

const CFolderSymbolLocator::SymbolLibraryIndex& CFolderSymbolLocator::IndexOfFolder(const std::string& folder)
{
    const auto known = m_folderIndexes.find(folder);
    if (known != m_folderIndexes.end())
        return known->second;
    SymbolLibraryIndex& index = m_folderIndexes[folder];
    // A worklist rather than recursion, so that a deep tree costs no stack;
    // folders already walked are skipped, so a folder mounted inside itself
    // ends the walk too.
    std::set<FileIdentity> walked;
    std::vector<std::string> pending{folder};
    std::list<std::string> names;
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        struct stat status {};
        if (::stat(current.c_str(), &status) != 0 || !walked.emplace(status.st_dev, status.st_ino).second)
            continue;
        utils::DirManager::ListFiles(names, current, false);
        for (const std::string& name : names) {
            if (!utils::EqualsNoCase(utils::GetExtension(name), utils::FileExtensions::SymbolLibrary))
                continue;
            // A pipe or a device of that name is never opened; a link to a
            // library file is read like the file.
            const std::string path = current + "/" + name;
            if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            const std::string library = utils::GetBaseName(name);
            for (const std::string& symbol : SymbolsOfFile(path, {status.st_dev, status.st_ino}))
                index[symbol].push_back(library);
        }
        utils::DirManager::ListDirectories(names, current, false);
        for (const std::string& name : names)
            pending.push_back(current + "/" + name);
    }
    return index;
}

const std::vector<std::string>& CFolderSymbolLocator::SymbolsOfFile(const std::string& path,
                                                                    const FileIdentity& identity)
{
    const auto [it, inserted] = m_fileSymbols.try_emplace(identity);
    if (!inserted)
        return it->second;
    // An unreadable file loads no symbols: a library without any.
    auto* library = new CDLibrary(utils::GetBaseName(path), path);
    for (const CDSymbol* symbol : library->GetSymbols())
        if (symbol)
            it->second.push_back(utils::ToLower(symbol->GetName()));
    library->SafeDelete();
    return it->second;
}

}  // namespace diagram
