#include "language/ParserHost.h"

#include <atomic>
#include <unordered_map>

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "utils/StringUtils.h"

namespace {

std::atomic<IParserHost*> g_host{nullptr};

// Per thread: parses on different threads resolve independent chains. The
// chain grows as deep as submodels nest, so its names are also counted by
// their lower-case spelling for Contains.
thread_local std::vector<std::string> t_chain;
thread_local std::unordered_map<std::string, int> t_chainCounts;

}  // namespace

IParserHost* SetParserHost(IParserHost* host) { return g_host.exchange(host); }

IParserHost* GetParserHost() { return g_host.load(); }

CSubmodelChain::CSubmodelChain(const std::string& name)
{
    if (name.empty())
        return;
    t_chain.push_back(name);
    ++t_chainCounts[utils::ToLower(name)];
    m_entered = true;
}

CSubmodelChain::~CSubmodelChain()
{
    if (!m_entered || t_chain.empty())
        return;
    const auto count = t_chainCounts.find(utils::ToLower(t_chain.back()));
    if (count != t_chainCounts.end() && --count->second <= 0)
        t_chainCounts.erase(count);
    t_chain.pop_back();
}

bool CSubmodelChain::Contains(const std::string& name)
{
    return t_chainCounts.count(utils::ToLower(name)) > 0;
}

std::vector<std::string> CSubmodelChain::Names() { return t_chain; }

// The services the parse results call; they forward to the installed host.

CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag)
{
    IParserHost* host = GetParserHost();
    if (!host || CSubmodelChain::Contains(name))
        return nullptr;
    CSubmodelChain chain(name);
    return host->FindSubmodelInfo(name, folder, flag);
}

CFunctionInfo* LoadFunctionInfo(const std::string& fileName, const std::string& folder, int flag)
{
    IParserHost* host = GetParserHost();
    return host ? host->LoadFunctionInfo(fileName, folder, flag) : nullptr;
}

CCatalog* FindCatalog(const std::string& name, const std::string& folder, int flag)
{
    IParserHost* host = GetParserHost();
    return host ? host->FindCatalog(name, folder, flag) : nullptr;
}
