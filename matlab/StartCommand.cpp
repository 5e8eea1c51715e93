/*
 * Turns a qorStart call into a running solver and the handle that goes back to MATLAB. The
 * dispatcher checks the arguments and gets the problem text, from a file for "L" or from a server
 * for "R"; a file's text has its submodels embedded on the way. Embedding is one recursion that
 * shares a single output string, a chain of the submodels now open and a map of finished
 * expansions, and it asks a source for each text it has not yet expanded. Folder lookups go
 * through an index that is filled as searches reach each folder. The solver starts last, once the
 * text and the names MATLAB asked for are ready.
 */
#include "matlab/StartCommand.h"

#include <algorithm>
#include <list>
#include <set>
#include <stdexcept>

#include "matlab/MexSettings.h"
#include "matlab/RemoteSolver.h"
#include "matlab/ServerProblem.h"
#include "matlab/SolverConnection.h"
#include "utils/DirManager.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

namespace qor_mex {

namespace {

constexpr const char* InterfaceMarker = "MATLAB interface spec";
// Must stay lower case: FindModel appends it to a lower-cased name and compares the result with
// lower-cased file names.
constexpr const char* SubmodelExtension = ".mod";
// Deeper folders of a model tree are not searched.
constexpr int MaxFolderDepth = 256;

// Decides where a reference name ends. Only ASCII letters and digits count, so "@OPA_2" refers to
// "OPA" and the underscore ends the name.
bool IsMacroNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The flag tells a file that failed to load from one that is empty, since both give an empty
// string.
std::string LoadText(const std::string& path, bool& loaded)
{
    utils::CTextFile file;
    loaded = file.Load(path, true);
    return loaded ? std::string(file.GetData(), static_cast<std::size_t>(file.GetLength())) : std::string();
}

// Callers pass the length the text is about to have, so the limit is enforced before memory is
// taken. Exactly 64 MiB still passes.
void CheckLength(std::size_t length)
{
    if (length > MaxProblemText)
        throw std::runtime_error("the problem text with its submodels is longer than 64 MiB");
}

// The length of the line break at the position: CR LF and LF CR count as one.
std::size_t LineBreakLength(const std::string& text, std::size_t at)
{
    if (at >= text.size() || (text[at] != '\r' && text[at] != '\n'))
        return 0;
    // Two equal characters are two breaks: "\n\n" gives 1, which leaves the blank line in the text
    // after the insertion point.
    if (at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') && text[at + 1] != text[at])
        return 2;
    return 1;
}

}  // namespace

// ---- CModelIndex ----------------------------------------------------------------------

CModelIndex::CModelIndex(std::vector<std::string> searchPath)
    : m_searchPath(std::move(searchPath)), m_folders(m_searchPath.size()), m_indexed(m_searchPath.size(), false)
{
}

// Files of a folder are entered before its subfolders are walked, so a model lying higher on a
// branch hides one of the same name below it. An entry collects several spellings only from the
// one folder that claimed the name, for example "Opa.mod" and "OPA.mod" side by side.
void CModelIndex::IndexTree(Folder& index, const std::string& folder, int depth)
{
    std::list<std::string> entries;
    utils::DirManager::ListFiles(entries, folder, false);
    for (const std::string& name : entries) {
        if (!utils::EndsWith(name, SubmodelExtension, false))
            continue;
        // The first folder of the walk that holds the name in any case wins.
        auto [at, added] = index.try_emplace(utils::ToLower(name), Entry{folder, {}});
        if (at->second.folder == folder)
            at->second.names.push_back(name);
    }
    if (depth >= MaxFolderDepth)
        return;
    utils::DirManager::ListDirectories(entries, folder, false);
    for (const std::string& sub : entries)
        IndexTree(index, folder + "/" + sub, depth + 1);
}

// Search path order decides: a later folder is walked only when no earlier one holds the name. The
// index is not refreshed, so a file added after the walk stays unseen for the life of this object.
std::string CModelIndex::FindModel(const std::string& name)
{
    const std::string key = utils::ToLower(name) + SubmodelExtension;
    for (std::size_t i = 0; i < m_searchPath.size(); ++i) {
        // An unset model folder is no folder, not the working one.
        if (m_searchPath[i].empty())
            continue;
        if (!m_indexed[i]) {
            IndexTree(m_folders[i], m_searchPath[i], 0);
            m_indexed[i] = true;
        }
        const auto found = m_folders[i].find(key);
        if (found == m_folders[i].end())
            continue;
        const Entry& entry = found->second;
        // The key is all lower case, so this picks a file spelled that way if there is one;
        // otherwise the spelling listed first is taken.
        const auto exact = std::find(entry.names.begin(), entry.names.end(), key);
        return entry.folder + "/" + (exact != entry.names.end() ? *exact : entry.names.front());
    }
    return {};
}

// ---- CMorvexUtils -----------------------------------------------------------------------

CMorvexUtils::CMorvexUtils(IMexConsole& console) : m_console(console), m_tracing(GetVerbosityLevel() >= TraceLevel) {}

void CMorvexUtils::Trace(const std::string& message)
{
    if (m_tracing)
        m_console.Print(message);
}

std::string CMorvexUtils::GetFile(const std::string& spec)
{
    Trace("Calling CMorvexUtils::GetFile(" + spec + ")\n");
    const std::vector<std::string> configured = GetModelFolderList();
    const std::string models = JoinList(configured, ";");
    Trace("Models as configured in Morvex shell:\n" + models + "\n");
    std::vector<std::string> fields;
    // Folders given in the specification come before the configured ones and so win. With
    // "a.cir;lib" and configured "m1;m2" the fields are a.cir, lib, m1, m2; the first is the
    // problem file and the rest become the search path.
    utils::SplitString(fields, models.empty() ? spec : spec + ";" + models, ';');
    if (fields.empty())
        throw std::runtime_error("Malformed file specification");
    const std::string path = ExpandPath(fields.front());
    fields.erase(fields.begin());
    Trace("opening " + path + "\n");
    bool loaded = false;
    const std::string text = LoadText(path, loaded);
    if (!loaded)
        throw std::runtime_error("Cannot open input file");
    CModelIndex index(std::move(fields));
    const std::string result = IncludeMacros(text, false, index);
    Trace("CMorvexUtils::GetFile returns\n" + std::string(60, '-') + "\n" + result + "\n" +
                         std::string(80, '-') + "\n");
    return result;
}

namespace {

// Submodel files found through the model folders.
class CFolderMacroSource : public IMacroSource {
public:
    // Keeps a reference, so the index must outlive the source; its folder walks then serve every
    // lookup of the embedding.
    explicit CFolderMacroSource(CModelIndex& models) : m_models(models) {}
    std::string Load(const std::string& name) override
    {
        const std::string path = m_models.FindModel(name);
        if (path.empty())
            throw std::runtime_error("failed to find model '" + name + "'\nModel path is:\n" +
                                     JoinList(m_models.GetSearchPath(), "\n"));
        bool loaded = false;
        std::string body = LoadText(path, loaded);
        if (!loaded)
            throw std::runtime_error("failed to open model '" + path + "'");
        return body;
    }

private:
    CModelIndex& m_models;
};

// Where a submodel's expansion lies in the output, so that a later
// reference copies it from there instead of keeping a text per submodel.
struct ExpansionSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// State shared by all levels of one embedding. The output is only ever appended to, which keeps
// the recorded offsets valid; they are offsets and not pointers because growth may move the
// storage.
struct Embedding {
    IMacroSource& source;
    IMexConsole* trace;
    std::map<std::string, ExpansionSpan> spans;
    std::vector<std::string> chain;
    std::string out;

    void Append(const char* data, std::size_t length)
    {
        CheckLength(out.size() + length);
        out.append(data, length);
    }
    void AppendCopy(const ExpansionSpan& span)
    {
        CheckLength(out.size() + span.length);
        // Reserved first: the copy must not read from storage the growth frees.
        out.reserve(out.size() + span.length);
        out.append(out.data() + span.offset, span.length);
    }

    // Appends the text with a "defmac" block for each submodel it references
    // after its anchor; every level writes straight into the one output.
    void Emit(const std::string& text, bool nested)
    {
        if (trace)
            trace->Print("calling CMorvexUtils::IncludeMacros\n");
        // Also keeps every position in the text within the int that FindNoCase returns.
        CheckLength(text.size());
        const int anchor = utils::FindNoCase(text, nested ? ";" : "*SYSTEM;");
        std::size_t insertAt = text.size();
        if (anchor >= 0) {
            // Steps past the anchor itself, 8 characters for "*SYSTEM;" or 1 for ";", and then
            // past its line break, so the first block starts on a line of its own. Without an
            // anchor the insertion point stays at the end of the text, and a text with no
            // references comes out unchanged.
            insertAt = static_cast<std::size_t>(anchor) + (nested ? 1 : 8);
            insertAt += LineBreakLength(text, insertAt);
        }
        Append(text.data(), insertAt);
        // Names already given a block in this text, so ten uses of "@M5" here yield one block. The
        // spans map differs in that it lasts across all texts of the embedding.
        std::set<std::string> handled;
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            std::size_t end = at + 1;
            while (end < text.size() && IsMacroNameChar(text[end]))
                ++end;
            const std::string name = source.Key(text.substr(at + 1, end - at - 1));
            // Moves the search on before any continue below, so the loop advances even for a lone
            // "@" with no name after it.
            at = end;
            if (name.empty() || !handled.insert(name).second)
                continue;
            if (trace)
                trace->Print("processing macro " + name + "\n");
            // A file found ignoring case is the same submodel in any spelling.
            if (std::any_of(chain.begin(), chain.end(),
                            [&](const std::string& n) { return utils::EqualsNoCase(n, name); }))
                throw std::runtime_error("submodel '" + name + "' refers to itself");
            const auto found = spans.find(name);
            // The limit bounds the recursion, so an expansion that can be copied is exempt. With
            // 256 names in the chain, one more unexpanded submodel is refused.
            if (found == spans.end() && chain.size() >= static_cast<std::size_t>(MaxMacroDepth))
                throw std::runtime_error("submodel '" + name + "' nests deeper than " + std::to_string(MaxMacroDepth) +
                                         " levels");
            Append("defmac ", 7);
            if (found != spans.end()) {
                AppendCopy(found->second);
            } else {
                const std::string body = source.Load(name);
                // Taken after "defmac " is written, so the span covers the expansion alone and
                // each use adds its own prefix and line end. If the output holds 100 characters
                // before the block, the span begins at 107.
                const std::size_t begin = out.size();
                // The name stays in the chain just while its own text is expanded. That lets two
                // siblings share a submodel, while a loop such as A to B to A is caught at the
                // second A.
                chain.push_back(name);
                Emit(body, true);
                chain.pop_back();
                // Recorded only once the expansion is complete, so a copy can't pick up a
                // half-written one.
                spans.emplace(name, ExpansionSpan{begin, out.size() - begin});
            }
            Append("\n", 1);
        }
        // Told after the submodels, so that their own faults come first.
        if (anchor < 0 && !handled.empty())
            throw std::runtime_error("cannot find the beginning of *SYSTEM section");
        Append(text.data() + insertAt, text.size() - insertAt);
        if (trace)
            trace->Print("exitting CMorvexUtils::IncludeMacros\n");
    }
};

}  // namespace

std::string EmbedMacros(const std::string& text, bool nested, IMacroSource& source, IMexConsole* trace)
{
    Embedding embedding{source, trace, {}, {}, {}};
    embedding.Emit(text, nested);
    // The explicit move is needed because a member of a local object is not moved from implicitly;
    // without it the whole result would be copied.
    return std::move(embedding.out);
}

std::string CMorvexUtils::IncludeMacros(const std::string& text, bool nested, CModelIndex& models)
{
    CFolderMacroSource source(models);
    return EmbedMacros(text, nested, source, m_tracing ? &m_console : nullptr);
}

std::string JoinList(const std::vector<std::string>& list, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i)
        text += (i ? separator : std::string()) + list[i];
    return text;
}

// Reads the quoted fields of the first line with the marker. Split at the quotes, "MATLAB
// interface spec 'a,b' 'y'" puts a,b in field 1 and y in field 3, with counts 2 and 1. On false
// the caller's spec is left untouched.
bool ReadInterfaceSpec(const std::string& text, InterfaceSpec& spec)
{
    const std::size_t marker = text.find(InterfaceMarker);
    if (marker == std::string::npos)
        return false;
    const std::size_t end = text.find_first_of("\r\n", marker);
    const std::string line = text.substr(marker, end == std::string::npos ? std::string::npos : end - marker);
    std::vector<std::string> fields;
    if (utils::SplitString(fields, line, '\'') < 4)
        return false;
    std::vector<std::string> names;
    spec.inputNames = fields[1];
    spec.inputCount = utils::SplitString(names, fields[1], ',');
    spec.outputNames = fields[3];
    spec.outputCount = utils::SplitString(names, fields[3], ',');
    return true;
}

// ---- The command ------------------------------------------------------------------------

std::vector<MexValue> DispatchStartCommand(int nlhs, const std::vector<const IMexArray*>& arguments,
                                           IMexConsole& console)
{
    const std::size_t nrhs = arguments.size();
    if (nrhs < 2)
        throw std::runtime_error("invalid arguments; try HELP qorStart");
    // One output is the handle alone; five add the count and names of inputs and outputs. Any
    // other number, zero included, is refused before anything is loaded.
    if (nlhs != 1 && nlhs != 5)
        throw std::runtime_error("returns one argument (socket handle); try HELP qorStart");
    const std::string kind = GetStringArgument(*arguments[0], "1st argument");
    if (kind != "L" && kind != "R")
        throw std::runtime_error("first argument should be either 'L' or 'R'; try HELP qorStart");
    const std::string spec = GetStringArgument(*arguments[1], "2nd argument");
    std::string listing;
    std::string text;
    if (kind == "L") {
        // The listing is named after the problem file, without the folders that follow the first
        // semicolon. For "R" it stays empty.
        listing = utils::ChangeExtension(spec.substr(0, spec.find(';')), "o");
        CMorvexUtils utilities(console);
        text = utilities.GetFile(spec);
    } else {
        const std::string server = nrhs >= 4 ? GetStringArgument(*arguments[3], "4th argument") : std::string();
        text = LoadServerProblem(spec, server);
    }
    InterfaceSpec names;
    // Checked before the solver starts, so a text lacking the specification leaves no connection
    // behind.
    if (nlhs == 5 && !ReadInterfaceSpec(text, names))
        throw std::runtime_error("failed to read interface specification");
    const std::string where = nrhs >= 3 ? GetStringArgument(*arguments[2], "3rd argument") : std::string();
    // Only the exact word "local" starts a solver here; any other third argument, or none, goes to
    // RunRemoteSolver. The local start passes no model folders, as the submodels are already in
    // the text.
    const SolverConnectionHandle handle = where == "local"
                                              ? StartLocalSolver(text, listing, {false, true}, console)
                                              : RunRemoteSolver(text, where, console);
    std::vector<MexValue> results{CreateUint32Scalar(handle)};
    if (nlhs == 5) {
        results.push_back(CreateDoubleScalar(names.inputCount));
        results.push_back(names.inputNames);
        results.push_back(CreateDoubleScalar(names.outputCount));
        results.push_back(names.outputNames);
    }
    return results;
}

}  // namespace qor_mex
