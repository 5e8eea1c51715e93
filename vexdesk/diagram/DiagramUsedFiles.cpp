// The files a diagram uses beside it, which a save into another folder takes
// along: without them the diagram saved there would find other symbols of
// the same names, or none, and its submodels would not be found.

#include "vexdesk/diagram/DiagramDoc.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <unordered_set>

#include "diagram/Part.h"
#include "diagram/Symbol.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "utils/DirManager.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/core/UsedFileVersions.h"

namespace vexdesk {

namespace {

namespace fs = std::filesystem;

// The path as the file system resolves it; the path itself when that fails.
fs::path UsedFilesResolved(const std::string& path)
{
    // weakly_canonical also accepts a path whose last parts do not exist yet, so a target not yet
    // copied can be resolved and compared. The fallback only tidies the text of the path and
    // follows no symbolic links.
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path(path).lexically_normal() : resolved;
}

// The file's path below the folder; empty when it lies elsewhere.
fs::path UsedFilesBelow(const fs::path& folder, const std::string& file)
{
    // lexically_relative compares text only, so the folder must already have gone through
    // UsedFilesResolved. Below /d, the file /d/lib/a gives lib/a, while /e/a gives ../e/a and is
    // refused for its leading "..".
    const fs::path relative = UsedFilesResolved(file).lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..")
        return {};
    return relative;
}

// Each name is preceded by a line break, so the result can follow directly on a sentence ending in
// a colon.
std::string UsedFilesList(const std::vector<std::string>& files)
{
    std::string list;
    for (const std::string& file : files)
        list += "\n" + file;
    return list;
}

}  // namespace

// Collects first what the parts name, then what the parsed submodels and the related text use in
// turn. The result holds each file once, in the order found, and leaves out files outside the
// diagram's folder and the related text itself. A diagram without a path gives an empty list.
std::vector<std::string> CDiagramDoc::GetFilesUsedBeside()
{
    const std::string path = GetPathName();
    if (path.empty())
        return {};
    const std::string folder = utils::GetFolder(path);
    const fs::path root = UsedFilesResolved(folder.empty() ? "." : folder);
    const fs::path text = UsedFilesResolved(GetTextPath());
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    const auto add = [&](const std::string& file) {
        if (file.empty() || UsedFilesBelow(root, file).empty() || UsedFilesResolved(file) == text)
            return;
        // Duplicates are judged by the resolved path but the first spelling is what gets returned,
        // so a file reached as "a" and as "./a" is listed once.
        if (seen.insert(UsedFilesResolved(file).string()).second)
            files.push_back(file);
    };
    std::set<std::string, utils::TextLess> libraries;
    std::set<std::string, utils::TextLess> submodels;
    for (const diagram::CDPart& part : GetDiagram()->GetParts()) {
        const diagram::CDSymbol& symbol = part.GetSymbol();
        // The name is inserted before it is tested, so each library is searched for once however
        // many parts use it. A search that finds nothing yields an empty name, which add drops.
        if (libraries.insert(symbol.GetLibraryName()).second && !symbol.GetLibraryName().empty())
            add(utils::FindFileIgnoringCase(folder, symbol.GetLibraryName() + "." +
                                                        utils::FileExtensions::SymbolLibrary));
        if (symbol.IsSubmodel() && !symbol.GetSubmodelName().empty())
            submodels.insert(symbol.GetSubmodelName());
    }
    // The submodels the parts are bound to, and what the related text uses;
    // each with what it uses in turn.
    std::vector<CSystemInfo*> held;
    for (const std::string& name : submodels)
        if (CSystemInfo* info = ResolveSubmodelInfo(name))
            held.push_back(info);
    if (CSystemInfo* related = ParseRelatedText())
        held.push_back(related);
    std::vector<const CSystemInfo*> open(held.begin(), held.end());
    std::unordered_set<const CSystemInfo*> visited;
    // A walk with its own stack instead of recursion. If A uses B and C and both use D, D is
    // pushed twice but handled once; the visited set also ends the walk when submodels refer to
    // each other in a circle.
    while (!open.empty()) {
        const CSystemInfo* system = open.back();
        open.pop_back();
        if (!visited.insert(system).second)
            continue;
        add(system->GetPath());
        for (const CSystemInfo* used : system->externalSubmodels)
            open.push_back(used);
        for (const CSystemInfo* local : system->localSubmodels)
            open.push_back(local);
        for (const CCatalog* catalog : system->catalogs)
            add(catalog->path);
        for (const CFunctionInfo* function : system->functionInfos)
            add(function->path);
    }
    // The references are given back only now because the walk followed plain pointers reached from
    // these results.
    for (CSystemInfo* info : held)
        info->Release();
    return files;
}

// Fills along with the files missing at the target and returns whether the save may go on. A file
// already there with the same contents needs nothing. One with other contents is not put into
// along but named in the question, so after a Yes the target's version stays. After a No, along
// may still hold entries.
bool CDiagramDoc::PlanFilesAlong(const std::string& diagramPath, std::vector<FileAlong>& along)
{
    along.clear();
    if (GetPathName().empty())
        return true;
    const std::string from = utils::GetFolder(GetPathName());
    const std::string to = utils::GetFolder(diagramPath);
    const fs::path fromRoot = UsedFilesResolved(from.empty() ? "." : from);
    const fs::path toRoot = UsedFilesResolved(to.empty() ? "." : to);
    if (fromRoot == toRoot)
        return true;
    std::vector<FileAlong> differing;
    for (const std::string& file : GetFilesUsedBeside()) {
        // The place below the folder is kept: /old/lib/a goes to /new/lib/a. UsedFilesBelow is not
        // empty here, since GetFilesUsedBeside filtered by the same root.
        const fs::path target = toRoot / UsedFilesBelow(fromRoot, file);
        // Two different folders can still lead to one file, for instance when a subfolder of the
        // new one is a link into the old one.
        if (UsedFilesResolved(target.string()) == UsedFilesResolved(file))
            continue;
        std::error_code error;
        if (!fs::exists(target, error)) {
            along.push_back({file, target.string()});
            continue;
        }
        // A file that cannot be read on either side leaves this false and so counts as differing:
        // the user is asked rather than left unaware.
        bool same = false;
        try {
            same = utils::ReadWholeFile(file) == utils::ReadWholeFile(target.string());
        } catch (const std::runtime_error&) {
        }
        if (!same)
            differing.push_back({file, target.string()});
    }
    if (differing.empty())
        return true;
    // The diagram stays whole only where it is: No is the default.
    return utils::ShowMessage(ComposeOtherVersionsQuestion(TakenFrom(differing)), utils::MessageStyle::YesNo |
                                                                       utils::MessageStyle::IconQuestion |
                                                                       utils::MessageStyle::DefaultButton2) ==
           utils::MessageResult::Yes;
}

// Tells for each pair what this diagram takes from the file. It first indexes symbols and
// submodels by resolved path, then looks up each pair's from path in both indexes.
std::vector<OtherFileVersion> CDiagramDoc::TakenFrom(const std::vector<FileAlong>& others)
{
    // The symbols of each library file and the submodels of each submodel
    // file, by the file's resolved path; each name is looked up once.
    const std::string folder = utils::GetFolder(GetPathName());
    std::map<std::string, std::set<std::string, utils::TextLess>> symbolsOf;
    std::map<std::string, std::vector<std::string>> submodelsOf;
    std::map<std::string, std::string, utils::TextLess> libraryFiles;
    std::set<std::string, utils::TextLess> submodels;
    for (const diagram::CDPart& part : GetDiagram()->GetParts()) {
        const diagram::CDSymbol& symbol = part.GetSymbol();
        const std::string& library = symbol.GetLibraryName();
        // The entry is made before the search and stays empty when nothing is found, so a missing
        // library is not searched for again at the next part.
        auto [file, added] = libraryFiles.try_emplace(library);
        if (added && !library.empty())
            if (const std::string found = utils::FindFileIgnoringCase(
                    folder, library + "." + utils::FileExtensions::SymbolLibrary);
                !found.empty())
                file->second = UsedFilesResolved(found).string();
        if (!file->second.empty())
            symbolsOf[file->second].insert(symbol.GetName());
        if (symbol.IsSubmodel() && !symbol.GetSubmodelName().empty())
            submodels.insert(symbol.GetSubmodelName());
    }
    for (const std::string& name : submodels)
        if (CSystemInfo* info = ResolveSubmodelInfo(name)) {
            // Several submodel names may resolve to one file, hence a list for each path. The path
            // is taken before the release, as info must not be used after it.
            submodelsOf[UsedFilesResolved(info->GetPath()).string()].push_back(name);
            info->Release();
        }
    std::vector<OtherFileVersion> versions;
    for (const FileAlong& other : others) {
        // The reference stays valid for this round only: the next emplace_back may move the
        // elements.
        OtherFileVersion& version = versions.emplace_back(OtherFileVersion{other.to, {}, {}, {}});
        const std::string resolved = UsedFilesResolved(other.from).string();
        // Symbols are compared with the target's library, whereas submodels are listed by name
        // without a comparison.
        if (const auto used = symbolsOf.find(resolved); used != symbolsOf.end())
            CompareUsedSymbols(other.from, {used->second.begin(), used->second.end()}, version);
        if (const auto used = submodelsOf.find(resolved); used != submodelsOf.end())
            version.submodels = used->second;
    }
    return versions;
}

// To be called after the save has succeeded, as its message says so. A failed copy does not stop
// the others; the failures are gathered and shown in one message.
void CDiagramDoc::CopyFilesAlong(const std::vector<FileAlong>& along)
{
    std::vector<std::string> failed;
    for (const FileAlong& file : along) {
        try {
            std::error_code error;
            // The error code is not looked at: a folder that could not be made shows up through
            // the copy into it, whose exception supplies the text for the list.
            fs::create_directories(fs::path(file.to).parent_path(), error);
            utils::CopyFileOrThrow(file.from, file.to, false);
        } catch (const std::runtime_error& error) {
            failed.push_back(file.to + ": " + error.what());
        }
    }
    if (!failed.empty())
        utils::ShowMessage("The diagram was saved, but these files it uses could not be copied beside it:" +
                               UsedFilesList(failed),
                           utils::MessageStyle::IconWarning);
}

}  // namespace vexdesk
