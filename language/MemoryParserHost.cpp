/*
 * Answers requests for submodels, function files and catalogues from three maps of named texts.
 * Each request finds or creates the entry, counts itself, answers null when the name has no text,
 * parses the text if no result is cached, and adds a reference for the caller. Storing a text
 * again gives up the cached result, so the next request parses the new text.
 */
#include "language/MemoryParserHost.h"

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/Parser.h"

CMemoryParserHost::~CMemoryParserHost()
{
    DropResults(m_submodels);
    DropResults(m_functions);
    DropResults(m_catalogs);
}

void CMemoryParserHost::DropResults(Entries& entries)
{
    for (auto& [name, entry] : entries)
        if (entry.result) {
            // Clearing the pointer after SafeDelete keeps a later request or replacement from
            // touching a result the host has given up.
            entry.result->SafeDelete();
            entry.result = nullptr;
        }
}

void CMemoryParserHost::AddText(Entries& entries, const std::string& name, std::string text)
{
    // A name may have been requested before its text arrives; the entry then exists already, and
    // its request count survives the new text.
    Entry& entry = entries[name];
    if (entry.result) {
        entry.result->SafeDelete();
        entry.result = nullptr;
    }
    entry.text = std::move(text);
    entry.hasText = true;
}

int CMemoryParserHost::Requests(const Entries& entries, const std::string& name)
{
    // Unlike operator[], find adds no entry, so asking for the count of an unknown name leaves the
    // map alone.
    const auto found = entries.find(name);
    return found == entries.end() ? 0 : found->second.requests;
}

void CMemoryParserHost::AddSubmodel(const std::string& name, std::string text)
{
    AddText(m_submodels, name, std::move(text));
}

void CMemoryParserHost::AddFunctionFile(const std::string& fileName, std::string text)
{
    AddText(m_functions, fileName, std::move(text));
}

void CMemoryParserHost::AddCatalog(const std::string& name, std::string text)
{
    AddText(m_catalogs, name, std::move(text));
}

CSystemInfo* CMemoryParserHost::FindSubmodelInfo(const std::string& name, const std::string&, int)
{
    Entry& entry = m_submodels[name];
    ++entry.requests;
    if (!entry.hasText)
        return nullptr;
    if (!entry.result) {
        // The path is built in lower case, "Amp" giving "amp." plus the extension, while the name
        // is passed on as the caller spelled it.
        const std::string path = utils::ToLower(name) + "." + utils::FileExtensions::Submodel;
        entry.result = ParseSystemText(entry.text, path.c_str(), name.c_str());
    }
    auto* system = static_cast<CSystemInfo*>(entry.result);
    system->AddRef();
    return system;
}

CFunctionInfo* CMemoryParserHost::LoadFunctionInfo(const std::string& fileName, const std::string&, int)
{
    Entry& entry = m_functions[fileName];
    ++entry.requests;
    if (!entry.hasText)
        return nullptr;
    if (!entry.result)
        entry.result = ParseFunctionText(entry.text, fileName.c_str(), fileName);
    // Only ParseFunctionText fills results in m_functions, which is what makes this static_cast
    // valid.
    auto* function = static_cast<CFunctionInfo*>(entry.result);
    function->AddRef();
    return function;
}

CCatalog* CMemoryParserHost::FindCatalog(const std::string& name, const std::string&, int)
{
    Entry& entry = m_catalogs[name];
    ++entry.requests;
    if (!entry.hasText)
        return nullptr;
    if (!entry.result) {
        const std::string path = utils::ToLower(name) + "." + utils::FileExtensions::Catalog;
        entry.result = ParseCatalogText(entry.text, path.c_str(), name);
    }
    auto* catalog = static_cast<CCatalog*>(entry.result);
    catalog->AddRef();
    return catalog;
}

int CMemoryParserHost::GetSubmodelRequests(const std::string& name) const { return Requests(m_submodels, name); }

int CMemoryParserHost::GetFunctionRequests(const std::string& fileName) const
{
    return Requests(m_functions, fileName);
}

int CMemoryParserHost::GetCatalogRequests(const std::string& name) const { return Requests(m_catalogs, name); }
