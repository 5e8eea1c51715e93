#pragma once

#include <string>
#include <vector>

class CSystemInfo;
class CFunctionInfo;
class CCatalog;

// The three services through which the front end reaches the files of other
// models. Each program that links the front end (solver, environment, JNI
// library, tests) installs one host; with none installed every request
// answers null, so the front end links and runs without a host.
//
// Every answer carries one reference added for the caller, who releases it
// when done; null means "not found". A host that caches may answer one object
// to several callers (one reference per answer) and SafeDeletes its cache at
// its end. A host that keeps nothing hands over the object with AddRef
// followed by SafeDelete, so the caller's last Release deletes it.
class IParserHost {
public:
    virtual ~IParserHost() = default;

    // The parsed submodel of that name, searched from the folder of the
    // referring file.
    virtual CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag) = 0;
    // The parsed external function file written after FILE =.
    virtual CFunctionInfo* LoadFunctionInfo(const std::string& fileName, const std::string& folder, int flag) = 0;
    // The parsed component catalogue of that name.
    virtual CCatalog* FindCatalog(const std::string& name, const std::string& folder, int flag) = 0;
};

// How a host that keeps nothing answers: one reference for the caller, whose
// last Release deletes the result.
template <class Result>
Result* HandOverParseResult(Result* result)
{
    if (result) {
        result->AddRef();
        result->SafeDelete();
    }
    return result;
}

// Installs the process-wide host (null uninstalls) and answers the previous
// one. The host is not owned and must outlive its installation.
IParserHost* SetParserHost(IParserHost* host);
// The installed host; null when none is installed.
IParserHost* GetParserHost();

// Installs a host for the lifetime of the scope, then puts the previous one back.
class CParserHostScope {
public:
    explicit CParserHostScope(IParserHost* host) : m_previous(SetParserHost(host)) {}
    ~CParserHostScope() { SetParserHost(m_previous); }
    CParserHostScope(const CParserHostScope&) = delete;
    CParserHostScope& operator=(const CParserHostScope&) = delete;

private:
    IParserHost* m_previous;
};

// Submodels being resolved or parsed on this thread, outermost first. A
// submodel that uses itself, directly or through others, would otherwise be
// parsed without end: a name already in the chain is answered as not found.
class CSubmodelChain {
public:
    // Enters the name for the lifetime of the object; an empty name enters nothing.
    explicit CSubmodelChain(const std::string& name);
    ~CSubmodelChain();
    CSubmodelChain(const CSubmodelChain&) = delete;
    CSubmodelChain& operator=(const CSubmodelChain&) = delete;

    // Whether the name (ignoring case) is in this thread's chain.
    static bool Contains(const std::string& name);
    static std::vector<std::string> Names();

private:
    bool m_entered = false;
};
