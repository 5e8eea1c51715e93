#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "language/InputDevice.h"
#include "language/ParserHost.h"

class CSystemInfo;

namespace diagram {
class CDLibrary;
class CDSymbol;
}  // namespace diagram

namespace vexdesk {

// What the caches need from the application: the model folders and the
// documents open in editors.
class IInfoCacheEnvironment {
public:
    virtual ~IInfoCacheEnvironment() = default;
    // Model folder 0 and the configured ones, in search order.
    virtual std::vector<std::string> GetModelFolders() const = 0;
    // The whole text of the editor document open for the path; false when
    // none is open.
    virtual bool GetOpenDocumentText(const std::string& path, std::string& text) const = 0;
    // Whether an editor document is open for the path, and its own parse
    // result then (one reference added, may be null).
    virtual bool GetOpenDocumentInfo(const std::string& path, bool cache, CSystemInfo*& info) const = 0;
    // Path and whole text of every document open in an editor.
    virtual std::unordered_map<std::string, std::string> GetOpenDocumentTexts() const { return {}; }
    // The same of the submodel texts only: those a problem's parse may use.
    virtual std::unordered_map<std::string, std::string> GetOpenSubmodelTexts() const { return {}; }
};

// The application-wide caches of parse results and of the folders they were
// found in; the parser's host on the user-interface thread (the thread that
// made the caches). Full paths are cache keys compared exactly; submodel and
// catalogue names find their files ignoring case, as in the solver. Requests
// from other threads are answered from the files without touching the caches.
class CInfoCaches : public IParserHost {
public:
    explicit CInfoCaches(const IInfoCacheEnvironment& environment);
    ~CInfoCaches() override;
    CInfoCaches(const CInfoCaches&) = delete;
    CInfoCaches& operator=(const CInfoCaches&) = delete;

    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int cache) override;
    CFunctionInfo* LoadFunctionInfo(const std::string& name, const std::string& folder, int cache) override;
    CCatalog* FindCatalog(const std::string& name, const std::string& folder, int cache) override;

    // The editor's text of the file when it is open, else the file's, else empty.
    std::string GetDocumentText(const std::string& path) const;
    // A device over GetDocumentText named by the path (its time the file's);
    // null when the file is not open and cannot be read.
    std::unique_ptr<CMemoryInputDevice> CreateDocumentInputDevice(const std::string& path) const;
    // The parsed system of the file (one reference added), the open document's
    // own when it is open; nothing is cached. Null when unreadable. When the
    // parse is made here, parsedText (if given) receives the text parsed, so
    // that a caller can work on its positions without parsing it again.
    CSystemInfo* GetFileInfo(const std::string& path, bool cache,
                             std::optional<std::string>* parsedText = nullptr) const;

    // The symbol library of that name (one reference added): the file name +
    // ".lbr" found ignoring case (the exact spelling first) in the folder and
    // its sub-folders, then in each model folder; loaded on first use and kept
    // under its path, so names that differ in case share one library. Null
    // when no folder holds it.
    diagram::CDLibrary* FindSymbolLibrary(const std::string& name, const std::string& folder);
    // The library's symbol of that name ignoring case (one reference added),
    // null when the library or the symbol is missing.
    diagram::CDSymbol* FindLibrarySymbol(const std::string& libraryName, const std::string& symbolName,
                                         const std::string& folder);
    // After the library file at the path was written: its library is dropped
    // (parts keep the symbols they hold) and every folder answer forgotten.
    void ForgetSymbolLibrary(const std::string& path);

    void ClearInfoCaches();
    void ForgetSubmodelInfo(const std::string& path);
    bool FileExistsCached(const std::string& path);
    void ForgetFileExists(const std::string& path);

    // How many files were parsed into a cache entry (for tests and the check).
    int GetParseCount() const { return m_parseCount; }

    // The open editors' texts by path, copied now (owner thread).
    using OpenTexts = std::unordered_map<std::string, std::string>;
    std::shared_ptr<const OpenTexts> CopyOpenTexts() const;
    std::shared_ptr<const OpenTexts> CopyOpenSubmodelTexts() const;
    // On another thread, between these two, submodel requests of that thread
    // are answered from a cache of its own: each folder listed and each
    // submodel parsed once, however many files use it; the texts given
    // replace their files, there and in GetFileInfo.
    static void BeginThreadScanCache(std::shared_ptr<const OpenTexts> texts = {});
    static void EndThreadScanCache();
    struct ScanCache;

private:
    template <class T>
    using OwnedMap = std::unordered_map<std::string, T*>;

    bool OnOwnerThread() const { return std::this_thread::get_id() == m_owner; }
    std::vector<std::string> Folders(const std::string& folder) const;
    // The path of the file in the folder tree, remembered per folder and name.
    std::string FindInFolder(std::unordered_map<std::string, std::string>& folderCache, const std::string& folder,
                             const std::string& fileName);
    // The search of FindSubmodelInfo and FindCatalog: the given folder, then
    // the model folders; parse reads the file's text and parses it.
    template <class T, class Parse>
    T* FindInFolders(std::unordered_map<std::string, std::string>& folderCache, OwnedMap<T>& objects,
                     const char* extension, const std::string& name, const std::string& folder, int cache,
                     Parse parse);
    template <class T>
    static void Store(OwnedMap<T>& map, const std::string& key, T* object);
    template <class T>
    static void Empty(OwnedMap<T>& map);

    const IInfoCacheEnvironment& m_environment;
    std::thread::id m_owner;
    OwnedMap<CSystemInfo> m_submodels;
    std::unordered_map<std::string, std::string> m_submodelFolders;
    OwnedMap<CFunctionInfo> m_functions;
    OwnedMap<CCatalog> m_catalogs;
    std::unordered_map<std::string, std::string> m_catalogFolders;
    std::unordered_map<std::string, bool> m_fileExists;
    OwnedMap<diagram::CDLibrary> m_libraries;
    // Search folder + "," + file name -> the library's path, empty when
    // the folder does not hold it.
    std::unordered_map<std::string, std::string> m_libraryFolders;
    // Model folders as other threads see them, taken on the owner thread.
    mutable std::mutex m_foldersLock;
    std::vector<std::string> m_modelFolders;
    int m_parseCount = 0;
};

}  // namespace vexdesk
