#pragma once

// qorStart: a problem text with its submodels embedded, started on a solver
// in communication mode; the connection goes back to MATLAB as a handle.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "matlab/MexArguments.h"

namespace qor_mex {

std::vector<MexValue> DispatchStartCommand(int nlhs, const std::vector<const IMexArray*>& arguments,
                                           IMexConsole& console);

// Embedding stops at these.
inline constexpr int MaxMacroDepth = 256;
inline constexpr std::size_t MaxProblemText = std::size_t{64} << 20;

// The folders searched for submodel files, each walked once on its first
// lookup: a problem with many references costs one walk of the tree.
class CModelIndex {
public:
    explicit CModelIndex(std::vector<std::string> searchPath);

    // The path of name + ".mod" in the first folder of the search path that
    // holds it directly or below; names compare ignoring case (the lower-case
    // spelling preferred), folder links are not followed. Empty when none.
    std::string FindModel(const std::string& name);
    const std::vector<std::string>& GetSearchPath() const { return m_searchPath; }

private:
    struct Entry {
        std::string folder;
        std::vector<std::string> names;
    };
    using Folder = std::map<std::string, Entry>;
    void IndexTree(Folder& index, const std::string& folder, int depth);

    std::vector<std::string> m_searchPath;
    std::vector<Folder> m_folders;
    std::vector<bool> m_indexed;
};

// Where embedding takes the text of a referenced submodel from.
class IMacroSource {
public:
    virtual ~IMacroSource() = default;
    // The name under which a reference is compared, traced and loaded.
    virtual std::string Key(const std::string& name) { return name; }
    // The submodel's text; throws when there is none.
    virtual std::string Load(const std::string& key) = 0;
};

// The text with a "defmac" block for each submodel it references with "@",
// inserted after "*SYSTEM;" (nested: after the first ";"). Nested texts come
// from the source, each loaded once; a later reference copies the expansion
// already written. A reference to a submodel being expanded, more than
// MaxMacroDepth levels or a text over MaxProblemText throw. The trace, when
// given, sees each step. Memory and time grow with the result's length.
std::string EmbedMacros(const std::string& text, bool nested, IMacroSource& source, IMexConsole* trace = nullptr);

class CMorvexUtils {
public:
    // The trace level is read once, not at every trace.
    explicit CMorvexUtils(IMexConsole& console);

    // The problem text of a file specification ("path;folder;...") with its
    // submodels embedded.
    std::string GetFile(const std::string& spec);
    // The text with a "defmac" block for each submodel it references with
    // "@", inserted after "*SYSTEM;" (nested: after the first ";").
    std::string IncludeMacros(const std::string& text, bool nested, CModelIndex& models);

private:
    void Trace(const std::string& message);

    IMexConsole& m_console;
    bool m_tracing;
};

std::string JoinList(const std::vector<std::string>& list, const std::string& separator);

struct InterfaceSpec {
    std::string inputNames;
    int inputCount = 0;
    std::string outputNames;
    int outputCount = 0;
};
// From the line holding "MATLAB interface spec" 'inputs' 'outputs'; false
// when there is none or it is incomplete.
bool ReadInterfaceSpec(const std::string& text, InterfaceSpec& spec);

}  // namespace qor_mex
