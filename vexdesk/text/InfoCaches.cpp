/*
 * Finds submodels, catalogues, function specifications and symbol libraries by name, parses or
 * loads them, and keeps the results under the path where they were found. A request first turns
 * its name into a path through a remembered folder search, then looks for an object under that
 * path, and reads the file only when there is none. The maps have no lock and belong to the thread
 * that made the object; other threads get uncached answers or use a scan cache of their own,
 * opened and closed around their work. Results are reference counted: the caches own the objects
 * through SafeDelete, and callers release the reference they were handed.
 */
#include "vexdesk/text/InfoCaches.h"

#include <list>

#include "diagram/Library.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/Parser.h"
#include "language/ParserSupport.h"
#include "language/SolverHost.h"
#include "utils/DirManager.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/text/TextViewCommands.h"

namespace vexdesk {

namespace {

// One reference for the caller; without caching the owner's delete request
// is made at once, so the caller's release frees the object.
template <class T>
T* HandOut(T* object, bool keep)
{
    if (object) {
        // The reference must be added before the delete request; in the other order nothing would
        // hold the object and the caller could get a freed pointer.
        object->AddRef();
        if (!keep)
            object->SafeDelete();
    }
    return object;
}

bool ReadFile(const std::string& path, std::string& text)
{
    utils::CTextFile file;
    if (!file.Load(path, false))
        return false;
    // Copied by length, as the buffer goes with the local file object on return.
    text.assign(file.GetData(), static_cast<std::size_t>(file.GetLength()));
    return true;
}

std::unique_ptr<CMemoryInputDevice> ReadFileDevice(const std::string& path)
{
    std::string text;
    if (!ReadFile(path, text))
        return nullptr;
    return std::make_unique<CMemoryInputDevice>(std::move(text), path.c_str());
}

// The file of that name in the folder itself: the exact spelling first, else
// one that differs in case only.
std::string FindInFolderOnly(const std::string& folder, const std::string& fileName)
{
    std::list<std::string> entries;
    utils::DirManager::ListFiles(entries, folder.empty() ? std::string(".") : folder, false);
    for (const std::string& entry : entries)
        if (entry == fileName)
            return folder + "/" + entry;
    for (const std::string& entry : entries)
        if (utils::EqualsNoCase(entry, fileName))
            return folder + "/" + entry;
    return std::string();
}

}  // namespace

// A worker's own cache for the length of one scan: each folder listed once,
// each submodel parsed once, all on that thread.
struct CInfoCaches::ScanCache {
    std::shared_ptr<const OpenTexts> texts;
    std::unordered_map<std::string, std::string> folders;
    OwnedMap<CSystemInfo> submodels;
    // The map holds plain pointers, so they must be given up here; a map's own destructor would
    // leave the objects behind.
    ~ScanCache() { Empty(submodels); }
};

namespace {
// One per thread, so a worker uses its cache without a lock, and begin and end must be called on
// the same thread.
thread_local std::unique_ptr<CInfoCaches::ScanCache> t_scanCache;
}  // namespace

void CInfoCaches::BeginThreadScanCache(std::shared_ptr<const OpenTexts> texts)
{
    // A scan cache still open on this thread is freed by the assignment, together with its
    // submodels.
    t_scanCache = std::make_unique<ScanCache>();
    t_scanCache->texts = std::move(texts);
}

std::shared_ptr<const CInfoCaches::OpenTexts> CInfoCaches::CopyOpenTexts() const
{
    // Asks the environment directly, so it must run on the owner thread. The copy is const and
    // shared, so workers can read it without a lock while editing goes on.
    return std::make_shared<const OpenTexts>(m_environment.GetOpenDocumentTexts());
}

std::shared_ptr<const CInfoCaches::OpenTexts> CInfoCaches::CopyOpenSubmodelTexts() const
{
    return std::make_shared<const OpenTexts>(m_environment.GetOpenSubmodelTexts());
}

namespace {

// The text a worker's scan took of an open editor, null when none.
const std::string* ScanText(const std::string& path)
{
    // Without a scan or without texts the caller falls back to the file. The pointer returned is
    // into the scan's map and is good only until the scan ends.
    if (!t_scanCache || !t_scanCache->texts)
        return nullptr;
    const auto it = t_scanCache->texts->find(path);
    return it == t_scanCache->texts->end() ? nullptr : &it->second;
}

}  // namespace

void CInfoCaches::EndThreadScanCache() { t_scanCache.reset(); }

// The constructing thread becomes the owner for good. The model folders are copied at once, so
// that a worker has them without asking the environment.
CInfoCaches::CInfoCaches(const IInfoCacheEnvironment& environment)
    : m_environment(environment), m_owner(std::this_thread::get_id()), m_modelFolders(environment.GetModelFolders())
{
}

CInfoCaches::~CInfoCaches() { ClearInfoCaches(); }

// Takes ownership of the object, which must not be null. When the key is already there,
// try_emplace changes nothing, so the old object is given up and replaced here; storing the same
// object again must not delete it.
template <class T>
void CInfoCaches::Store(OwnedMap<T>& map, const std::string& key, T* object)
{
    auto [it, inserted] = map.try_emplace(key, object);
    if (!inserted) {
        if (it->second != object)
            it->second->SafeDelete();
        it->second = object;
    }
}

template <class T>
void CInfoCaches::Empty(OwnedMap<T>& map)
{
    for (auto& [key, object] : map)
        object->SafeDelete();
    map.clear();
}

// The folder answers go together with the objects, since they also remember files that were not
// found. Called on the owner thread, it also takes up changed model folders; on another thread the
// earlier copy stays.
void CInfoCaches::ClearInfoCaches()
{
    Empty(m_submodels);
    Empty(m_functions);
    Empty(m_catalogs);
    Empty(m_libraries);
    m_libraryFolders.clear();
    m_submodelFolders.clear();
    m_catalogFolders.clear();
    m_fileExists.clear();
    if (OnOwnerThread()) {
        // Fetched before the lock is taken, so that the environment's code never runs while
        // workers wait for the folder list.
        std::vector<std::string> folders = m_environment.GetModelFolders();
        const std::lock_guard<std::mutex> lock(m_foldersLock);
        m_modelFolders = std::move(folders);
    }
}

// Builds the search order: with folder "a" and model folders "m0" and "m1" it is a, m0, m1. An
// empty folder adds nothing, and a folder named twice stays twice. A copy is returned, so the lock
// is not held during the search.
std::vector<std::string> CInfoCaches::Folders(const std::string& folder) const
{
    std::vector<std::string> folders;
    if (!folder.empty())
        folders.push_back(folder);
    const std::lock_guard<std::mutex> lock(m_foldersLock);
    folders.insert(folders.end(), m_modelFolders.begin(), m_modelFolders.end());
    return folders;
}

std::string CInfoCaches::FindInFolder(std::unordered_map<std::string, std::string>& folderCache,
                                      const std::string& folder, const std::string& fileName)
{
    // For folder "lib" and file "valve.lbr" the key is "lib,valve.lbr". An empty path is
    // remembered too, so a file added later is not noticed until the map is cleared.
    const std::string key = folder + "," + fileName;
    const auto cached = folderCache.find(key);
    if (cached != folderCache.end())
        return cached->second;
    std::string path = utils::FindFileIgnoringCase(folder, fileName);
    folderCache.emplace(key, path);
    return path;
}

// Goes through the folders in order and stops at the first one whose file can be read. The maps
// are parameters, so the same search serves the owner's caches and a worker's scan cache.
template <class T, class Parse>
T* CInfoCaches::FindInFolders(std::unordered_map<std::string, std::string>& folderCache, OwnedMap<T>& objects,
                              const char* extension, const std::string& name, const std::string& folder, int cache,
                              Parse parse)
{
    // Lower case makes "Pump" and "PUMP" share one folder answer; the object itself is kept under
    // the path found.
    const std::string fileName = utils::ToLower(name) + "." + extension;
    for (const std::string& candidate : Folders(folder)) {
        const std::string path = FindInFolder(folderCache, candidate, fileName);
        if (path.empty())
            continue;
        const auto cached = objects.find(path);
        if (cached != objects.end())
            return HandOut(cached->second, true);
        std::unique_ptr<CMemoryInputDevice> device = parse.ReadText(path);
        if (!device) {
            // The file vanished: not in this folder until the caches are cleared.
            folderCache[candidate + "," + fileName].clear();
            continue;
        }
        CMorvexParser parser(device.get());
        T* object = parse(parser);
        // The counter is a plain int, so only the owner thread may change it.
        if (OnOwnerThread())
            ++m_parseCount;
        // A failed parse is not stored, so the next request parses the file again. It also ends
        // the search: null is returned without trying later folders.
        if (cache && object)
            Store(objects, path, object);
        return HandOut(object, cache != 0);
    }
    return nullptr;
}

CSystemInfo* CInfoCaches::FindSubmodelInfo(const std::string& name, const std::string& folder, int cache)
{
    // A worker outside a scan gets a temporary host over the model folders; the folder asked for
    // is passed separately, hence the empty argument to Folders.
    if (!OnOwnerThread() && !t_scanCache)
        return qor_solver::CSolverHost(Folders(std::string())).FindSubmodelInfo(name, folder, cache);
    // Submodels are read from the editor when they are open there.
    struct {
        const CInfoCaches& caches;
        const std::string& name;
        std::unique_ptr<CMemoryInputDevice> ReadText(const std::string& path) const
        {
            return caches.CreateDocumentInputDevice(path);
        }
        CSystemInfo* operator()(CMorvexParser& parser) const
        {
            // A named local, so that it lives until the parse has returned.
            CSubmodelChain chain(name);
            return parser.ParseSystem(name.c_str());
        }
    } parse{*this, name};
    // Within a scan each result is kept whatever the caller's cache argument says, so that a
    // submodel used by many files is parsed once.
    if (!OnOwnerThread())
        return FindInFolders(t_scanCache->folders, t_scanCache->submodels, utils::FileExtensions::Submodel, name,
                             folder, 1, parse);
    return FindInFolders(m_submodelFolders, m_submodels, utils::FileExtensions::Submodel, name, folder, cache, parse);
}

CFunctionInfo* CInfoCaches::LoadFunctionInfo(const std::string& name, const std::string& folder, int cache)
{
    // The host gets no model folders, because a function specification is looked for in the given
    // folder only.
    if (!OnOwnerThread())
        return qor_solver::CSolverHost({}).LoadFunctionInfo(name, folder, cache);
    const std::string path = FindInFolderOnly(folder, name + "." + utils::FileExtensions::FunctionSpecification);
    if (path.empty())
        return nullptr;
    // The folder is listed on every call; only the parse is saved by the cache.
    const auto cached = m_functions.find(path);
    if (cached != m_functions.end())
        return HandOut(cached->second, true);
    std::unique_ptr<CMemoryInputDevice> device = ReadFileDevice(path);
    if (!device)
        return nullptr;
    CMorvexParser parser(device.get());
    CFunctionInfo* function = parser.ParseFunctionSpecification(name);
    ++m_parseCount;
    if (cache && function)
        Store(m_functions, path, function);
    return HandOut(function, cache != 0);
}

CCatalog* CInfoCaches::FindCatalog(const std::string& name, const std::string& folder, int cache)
{
    if (!OnOwnerThread())
        return qor_solver::CSolverHost(Folders(std::string())).FindCatalog(name, folder, cache);
    // Catalogues are always read from disk.
    struct {
        const std::string& name;
        std::unique_ptr<CMemoryInputDevice> ReadText(const std::string& path) const { return ReadFileDevice(path); }
        CCatalog* operator()(CMorvexParser& parser) const { return parser.ParseCatalog(name); }
    } parse{name};
    return FindInFolders(m_catalogFolders, m_catalogs, utils::FileExtensions::Catalog, name, folder, cache, parse);
}

std::string CInfoCaches::GetDocumentText(const std::string& path) const
{
    std::string text;
    // The environment is asked on the owner thread only; elsewhere the file on disk is read even
    // when an editor has it open.
    if (OnOwnerThread() && m_environment.GetOpenDocumentText(path, text))
        return text;
    if (!ReadFile(path, text))
        text.clear();
    return text;
}

std::unique_ptr<CMemoryInputDevice> CInfoCaches::CreateDocumentInputDevice(const std::string& path) const
{
    std::string text;
    // A worker takes the scan's text, the owner the open editor's, and either falls back to the
    // file. Null is returned only when that read fails as well.
    if (const std::string* scanned = OnOwnerThread() ? nullptr : ScanText(path))
        text = *scanned;
    else if (!(OnOwnerThread() && m_environment.GetOpenDocumentText(path, text)) && !ReadFile(path, text))
        return nullptr;
    return std::make_unique<CMemoryInputDevice>(std::move(text), path.c_str());
}

CSystemInfo* CInfoCaches::GetFileInfo(const std::string& path, bool cache,
                                      std::optional<std::string>* parsedText) const
{
    CSystemInfo* open = nullptr;
    // An open document's answer is final even when it is null: the file is not tried, and
    // parsedText stays untouched.
    if (OnOwnerThread() && m_environment.GetOpenDocumentInfo(path, cache, open))
        return open;
    // A file is read as its own parse reads it (CR LF taken as LF).
    std::string text;
    if (const std::string* scanned = OnOwnerThread() ? nullptr : ScanText(path))
        text = *scanned;
    else if (!ReadTextFile(path.c_str(), text))
        return nullptr;
    // Must come before the parse, which moves the text away.
    if (parsedText)
        parsedText->emplace(text);
    if (HasProblemExtension(path)) {
        CProblemInfo* problem = ParseProblemText(std::move(text), path.c_str());
        if (!problem)
            return nullptr;
        // The system gets its own reference before the problem is given up, so that it outlives
        // the problem for the caller.
        CSystemInfo* system = HandOut(problem->system, true);
        problem->SafeDelete();
        return system;
    }
    const std::string name = utils::GetBaseName(path);
    return HandOut(ParseSystemText(std::move(text), path.c_str(), name.c_str()), false);
}

void CInfoCaches::ForgetSubmodelInfo(const std::string& path)
{
    // The folder answer is kept, so the next request goes to the same path and parses it again.
    // The path must be spelled exactly as the key; an unknown one does nothing.
    const auto it = m_submodels.find(path);
    if (it == m_submodels.end())
        return;
    it->second->SafeDelete();
    m_submodels.erase(it);
}

bool CInfoCaches::FileExistsCached(const std::string& path)
{
    const auto it = m_fileExists.find(path);
    if (it != m_fileExists.end())
        return it->second;
    // Both answers are remembered, so a file created or deleted later shows only after
    // ForgetFileExists or ClearInfoCaches.
    const bool exists = utils::FileExists(path);
    m_fileExists.emplace(path, exists);
    return exists;
}

diagram::CDLibrary* CInfoCaches::FindSymbolLibrary(const std::string& name, const std::string& folder)
{
    const std::string fileName = name + "." + utils::FileExtensions::SymbolLibrary;
    for (const std::string& candidate : Folders(folder)) {
        // A worker gets a library of its own that nothing keeps: it goes when the caller releases
        // it.
        if (!OnOwnerThread()) {
            const std::string path = utils::FindFileIgnoringCase(candidate, fileName);
            if (path.empty())
                continue;
            return HandOut(new diagram::CDLibrary(utils::GetBaseName(path), path), false);
        }
        const std::string path = FindInFolder(m_libraryFolders, candidate, fileName);
        if (path.empty())
            continue;
        // Names that differ in case have separate folder answers but lead to one path, and so to
        // one library.
        const auto cached = m_libraries.find(path);
        if (cached != m_libraries.end())
            return HandOut(cached->second, true);
        auto* library = new diagram::CDLibrary(utils::GetBaseName(path), path);
        m_libraries.emplace(path, library);
        return HandOut(library, true);
    }
    return nullptr;
}

diagram::CDSymbol* CInfoCaches::FindLibrarySymbol(const std::string& libraryName, const std::string& symbolName,
                                                  const std::string& folder)
{
    diagram::CDLibrary* library = FindSymbolLibrary(libraryName, folder);
    if (!library)
        return nullptr;
    diagram::CDSymbol* symbol = library->FindSymbol(symbolName);
    // The symbol needs its own reference before the library is released, as on a worker thread
    // that release may be the library's last.
    if (symbol)
        symbol->AddRef();
    library->Release();
    return symbol;
}

void CInfoCaches::ForgetSymbolLibrary(const std::string& path)
{
    // All answers go, not just this file's: a newly written library may now be found where an
    // empty answer was remembered, or in an earlier folder.
    m_libraryFolders.clear();
    const std::string absolute = utils::MakeAbsolutePath(path);
    // Keys may be relative or absolute, so both forms are compared, and the loop goes on after a
    // match because several keys can mean one file.
    for (auto it = m_libraries.begin(); it != m_libraries.end();) {
        if (it->first == path || utils::MakeAbsolutePath(it->first) == absolute) {
            it->second->SafeDelete();
            it = m_libraries.erase(it);
        } else {
            ++it;
        }
    }
}

void CInfoCaches::ForgetFileExists(const std::string& path) { m_fileExists.erase(path); }

}  // namespace vexdesk
