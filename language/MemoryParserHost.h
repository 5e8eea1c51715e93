#pragma once

#include <map>
#include <string>

#include "language/ParserHost.h"
#include "utils/StringUtils.h"

namespace qor_utils {
class CSafeObject;
}

// A parser host over texts held in memory by name (names ignore case), for
// tests and for programs that keep their model texts in memory. A text is
// parsed on its first request and the result cached; every answer adds one
// reference. The host SafeDeletes its cache when it ends, so results still
// held by others live until their last Release.
class CMemoryParserHost : public IParserHost {
public:
    CMemoryParserHost() = default;
    ~CMemoryParserHost() override;
    CMemoryParserHost(const CMemoryParserHost&) = delete;
    CMemoryParserHost& operator=(const CMemoryParserHost&) = delete;

    // Texts by the name the front end asks for; replacing a text drops its
    // cached result.
    void AddSubmodel(const std::string& name, std::string text);
    void AddFunctionFile(const std::string& fileName, std::string text);
    void AddCatalog(const std::string& name, std::string text);

    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag) override;
    CFunctionInfo* LoadFunctionInfo(const std::string& fileName, const std::string& folder, int flag) override;
    CCatalog* FindCatalog(const std::string& name, const std::string& folder, int flag) override;

    // How often the host was asked for the name (found or not).
    int GetSubmodelRequests(const std::string& name) const;
    int GetFunctionRequests(const std::string& fileName) const;
    int GetCatalogRequests(const std::string& name) const;

private:
    struct Entry {
        std::string text;
        bool hasText = false;
        qor_utils::CSafeObject* result = nullptr;  // the cached parse, owned
        int requests = 0;
    };
    using Entries = std::map<std::string, Entry, utils::TextLess>;

    static void AddText(Entries& entries, const std::string& name, std::string text);
    static int Requests(const Entries& entries, const std::string& name);
    static void DropResults(Entries& entries);

    Entries m_submodels;
    Entries m_functions;
    Entries m_catalogs;
};
