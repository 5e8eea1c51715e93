/*
 * Finds installed examples through the lines of examples.index, copies them into the data folder
 * and opens the copies, and answers whether a model has documentation. A card comes from a link or
 * a test verb, is posted to the event loop, looks up its folder and opens the example through a
 * screen layout or, without one, through its diagram and problem text. Exceptions on that path end
 * in OnTrainingCard, which shows them. The documentation answers are shared in one map under a
 * mutex.
 */
#include "vexdesk/shell/Examples.h"

#include "help/gen/HelpGen.h"
#include "platform/Application.h"
#include "platform/TestHook.h"
#include "utils/Convert.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/HelpWindow.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/SolverRuns.h"
#include "vexdesk/text/TextServices.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace vexdesk {

namespace {

const utils::StringTableEntry kExamplesStrings[] = {
    {3253, "A copy of the problem text file already exists in your working\nfolder:\n{}\nYes replaces your copy by "
           "the example as shipped: the changes you made to it are lost.\nNo leaves your copy as it is and opens "
           "nothing."},
};

void RegisterExamplesStrings()
{
    // OpenExampleLayout and OnTrainingCard both register before the question can load its text;
    // the flag lets the table in a single time.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kExamplesStrings); });
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Asks before the example's files replace the user's copies of them, with
// the files that exist listed; No, the default, keeps the user's edits.
bool AskReplaceExampleCopies(const std::vector<std::string>& copies)
{
    std::string files;
    for (const std::string& copy : copies)
        if (Exists(copy))
            files += copy + "\n";
    std::string question = utils::LoadStringResource(3253);
    utils::FormatPlaceholder(question, files);
    return utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion |
                                            utils::MessageStyle::DefaultButton2) == utils::MessageResult::Yes;
}

// Copies over the target; the copy is the user's to change.
void CopyWritable(const std::string& source, const std::string& target)
{
    utils::CopyFileOrThrow(source, target, true);
    std::error_code error;
    // The owner's write bit is added to the permissions the target has, so a read-only original
    // still gives an editable copy. A failure here is ignored, as the file is copied by then.
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 error);
}

// The files an example folder holds for its problems (submodels, catalogues,
// function tables, initial states) go along into the data folder, where the
// copied problem looks for them; the user's own files of those names stay.
void CopyExampleSupportFiles(const std::string& sourceFolder, const std::string& dataFolder)
{
    static constexpr const char* kSupport[] = {"mod", "cat", "ftn", "init", "lbr"};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sourceFolder, error)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = utils::GetExtension(name);
        if (!entry.is_regular_file(error) || Exists(dataFolder + "/" + name) ||
            std::none_of(std::begin(kSupport), std::end(kSupport),
                         [&](const char* support) { return utils::EqualsNoCase(extension, support); }))
            continue;
        CopyWritable(entry.path().string(), dataFolder + "/" + name);
    }
}

}  // namespace

void ReadLines(const std::string& text, std::vector<std::string>& lines)
{
    // The text "a\r\n\nb" gives "a", "" and "b": the first break takes two characters, the next
    // one is a break of its own. An empty text gives one empty line.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        lines.push_back(utils::Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start),
                                    " \r\n\t"));
        if (end == std::string::npos)
            return;
        start = end + 1;
        // The second character joins the break only when it differs from the first, so "\n\n"
        // stays two breaks with an empty line between them.
        if (start < text.size() && (text[start] == '\r' || text[start] == '\n') && text[start] != text[end])
            ++start;
    }
}

bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string text;
    try {
        text = utils::ReadWholeFile(path);
    } catch (const std::exception&) {
        return false;
    }
    ReadLines(text, lines);
    return true;
}

std::string FindExampleFolder(const std::vector<std::string>& indexLines, const std::string& name)
{
    for (const std::string& line : indexLines) {
        std::vector<std::string> tokens;
        utils::SplitString(tokens, line, ' ');
        std::erase(tokens, std::string());
        if (tokens.size() < 2)
            continue;
        std::string folder = utils::ReplaceAll(tokens[0], "\\", "/");
        if (!folder.starts_with("examples/"))
            continue;
        for (std::size_t i = 1; i < tokens.size(); ++i)
            if (utils::EqualsNoCase(utils::Trim(tokens[i], "\""), name))
                return utils::RemoveSuffix(folder, "/");
    }
    return {};
}

std::string FindExampleTopic(const std::string& modelPath, const std::string& programDir, const std::string& dataDir,
                             const std::vector<std::string>& indexLines)
{
    const std::string base = utils::GetBaseName(modelPath);
    const std::string folder = utils::RemoveSuffix(utils::GetFolder(modelPath), "/");
    // A copy in the data folder no longer shows which index folder it came from, so its base name
    // decides alone. This answer is final, even when the data folder lies below the program
    // folder.
    if (!dataDir.empty() && folder == utils::RemoveSuffix(dataDir, "/"))
        return FindExampleFolder(indexLines, base);
    const std::string prefix = utils::RemoveSuffix(programDir, "/") + "/";
    // For the program folder /opt/v and the model /opt/v/examples/pumps/p1.prb the prefix has 7
    // characters and examples/pumps is left. An empty program folder is refused because its prefix
    // "/" would match any absolute path.
    if (programDir.empty() || folder.size() <= prefix.size() || !utils::EqualsNoCase(folder.substr(0, prefix.size()), prefix))
        return {};
    const std::string relative = folder.substr(prefix.size());
    // The line of the model's own folder naming it.
    for (const std::string& line : indexLines) {
        std::vector<std::string> tokens;
        utils::SplitString(tokens, line, ' ');
        std::erase(tokens, std::string());
        // The whole folder has to match, not just its beginning. Several lines may give the same
        // folder, so the search goes on when one does not name the model.
        if (tokens.size() < 2 || !utils::EqualsNoCase(utils::RemoveSuffix(utils::ReplaceAll(tokens[0], "\\", "/"), "/"), relative))
            continue;
        for (std::size_t i = 1; i < tokens.size(); ++i)
            if (utils::EqualsNoCase(utils::Trim(tokens[i], "\""), base))
                return relative;
    }
    return {};
}

std::string FindExampleTopic(const std::string& modelPath)
{
    std::vector<std::string> index;
    const std::string program = GetProgramDir();
    if (!ReadTextFileLines(program + "/examples.index", index))
        return {};
    return FindExampleTopic(modelPath, program, GetDataDir(), index);
}

namespace {

std::mutex g_documentationMutex;
std::unordered_map<std::string, bool> g_documentation;

// Answers are kept per folder and base name, ignoring case.
std::string DocumentationCacheKey(const std::string& modelPath)
{
    return utils::ToLower(utils::GetFolder(modelPath) + "/" + utils::GetBaseName(modelPath));
}

}  // namespace

bool HasModelDocumentation(const std::string& modelPath)
{
    const std::string key = DocumentationCacheKey(modelPath);
    {
        std::lock_guard lock(g_documentationMutex);
        if (const auto it = g_documentation.find(key); it != g_documentation.end())
            return it->second;
    }
    // The mutex is free while files are read, so other callers do not wait for the disk. Two
    // threads that miss together both work the answer out.
    const bool has = Exists(modelPath + ".html.zip") || !FindExampleTopic(modelPath).empty();
    std::lock_guard lock(g_documentationMutex);
    // False is kept too: an archive made after this is noticed only once
    // RemoveFromDocumentationCache or ClearModelDocumentationCache has dropped the entry.
    g_documentation[key] = has;
    return has;
}

void RemoveFromDocumentationCache(const std::string& modelPath)
{
    const std::string key = DocumentationCacheKey(modelPath);
    std::lock_guard lock(g_documentationMutex);
    g_documentation.erase(key);
}

void ClearModelDocumentationCache()
{
    std::lock_guard lock(g_documentationMutex);
    g_documentation.clear();
}

void ShowModelDocumentation(const std::string& modelPath)
{
    // The archive does not end the function: a model with an archive that is also an example can
    // get both the viewer and the help page.
    if (Exists(modelPath + ".html.zip"))
        GetTextServices().RunJavaTool("kbtShowHtml.jar", {modelPath + ".html.zip"});
    const std::string topic = FindExampleTopic(modelPath);
    if (topic.empty())
        return;
    // The help's examples book has one page per example file.
    const std::string helpFolder = GetProgramDir() + "/help";
    const std::string place = "examples/" + helpgen::ExamplePageName(utils::GetBaseName(modelPath, true));
    if (Exists(helpFolder + "/" + place))
        OpenHelpPlace(helpFolder, place, nullptr);
}

namespace {

// The file names of a layout's "Path=./<name>" lines; a name with a folder
// part would reach outside the layout's folder and is left out.
std::vector<std::string> LayoutFileNames(const std::vector<std::string>& layoutLines)
{
    std::vector<std::string> names;
    for (const std::string& line : layoutLines) {
        if (!line.starts_with("Path=./") && !line.starts_with("Path=.\\"))
            continue;
        const std::string name = line.substr(7);
        // The two dot names hold no separator, so the search for one would let them pass although
        // they name folders.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
            continue;
        names.push_back(name);
    }
    return names;
}

bool IsListing(const std::string& name) { return utils::EqualsNoCase(utils::GetExtension(name), "o"); }

// A listing older than its problem text (one just copied over it from the
// example, say) shows results of a text that is gone; without it the
// results are made again by solving.
void ForgetStaleListing(const std::string& listing)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto listingTime = fs::last_write_time(listing, error);
    if (error)
        return;
    const auto textTime = fs::last_write_time(utils::ChangeExtension(listing, "prb"), error);
    // Equal times count as stale, so a text copied within one tick of the file clock still drops
    // the listing. With no problem text beside it the listing stays.
    if (!error && listingTime <= textTime)
        fs::remove(listing, error);
}

}  // namespace

std::vector<std::string> ExampleLayoutCopies(const std::vector<std::string>& layoutLines)
{
    // A layout with p1.dia and p1.o gives p1.dia and p1.prb. The names returned must exist beside
    // the layout, since OpenExampleLayout copies them all and a failed copy throws.
    std::vector<std::string> copies;
    for (const std::string& name : LayoutFileNames(layoutLines)) {
        const std::string extension = utils::GetExtension(name);
        if (IsListing(name))
            continue;
        copies.push_back(name);
        if (utils::EqualsNoCase(extension, "dia"))
            copies.push_back(utils::ChangeExtension(name, "prb"));
    }
    return copies;
}

bool OpenExampleLayout(CMainFrame& frame, const std::string& layoutPath, bool solveMissingResults)
{
    RegisterExamplesStrings();
    const std::string data = utils::RemoveSuffix(GetDataDir(), "/");
    const std::string source = utils::RemoveSuffix(utils::GetFolder(layoutPath), "/");
    const std::string copy = data + "/" + utils::GetBaseName(layoutPath, true);
    std::vector<std::string> lines;
    const bool read = ReadTextFileLines(layoutPath, lines);
    // Kept at once, because the file tests and the question that follow may change errno before
    // the message uses it.
    const int readError = errno;
    if (Exists(copy)) {
        std::vector<std::string> copies{copy};
        for (const std::string& name : ExampleLayoutCopies(lines))
            copies.push_back(data + "/" + name);
        if (!AskReplaceExampleCopies(copies))
            return false;
    }
    std::error_code error;
    // An empty data folder has to stop here: the targets below would become paths such as /p1.dia
    // at the root of the file system.
    if (data.empty() || !std::filesystem::is_directory(data, error))
        throw std::runtime_error("Data folder\n" + data + "\nis invalid");
    if (!read)
        utils::ShowMessage("Failed to open layout file\n" + layoutPath + "\n" + std::strerror(readError));
    for (const std::string& name : ExampleLayoutCopies(lines))
        CopyWritable(source + "/" + name, data + "/" + name);
    // Has to follow the copying: the time of the text just put in place decides whether a listing
    // from an earlier run is out of date.
    if (solveMissingResults)
        for (const std::string& name : LayoutFileNames(lines))
            if (IsListing(name))
                ForgetStaleListing(data + "/" + name);
    // The layout is restored from the copy, so its windows work on the files in the data folder,
    // which are in place by now.
    CopyWritable(layoutPath, copy);
    return RestoreScreenLayout(frame, true, copy, solveMissingResults);
}

namespace {

// Steps 1 to 8 of the card; the caller brings the frame to the top.
void RunTrainingCard(CMainFrame& frame, int action, std::string name)
{
    // A blank after an underscore is dropped, so "pump_ 1" is looked up as "pump_1".
    name = utils::ReplaceAll(name, "_ ", "_");
    const std::string program = frame.ProgramDir();
    std::vector<std::string> index;
    if (!ReadTextFileLines(program + "/examples.index", index))
        utils::ShowMessage(std::string("Failed to open 'examples.index' file\n") + std::strerror(errno));
    const std::string folder = FindExampleFolder(index, name);
    if (folder.empty())
        throw std::runtime_error("Failed to find item " + name + " in 'examples.index' string");
    const std::string source = program + "/" + folder + "/" + name;
    const std::string copy = GetDataDir() + "/" + name;
    std::error_code error;
    std::filesystem::create_directories(GetDataDir(), error);
    if (Exists(source + ".anim") && !Exists(copy + ".anim"))
        CopyWritable(source + ".anim", copy + ".anim");
    // Comes before the layout branches because each way of opening the example may need these
    // files. They are therefore added even when the user then answers No.
    CopyExampleSupportFiles(program + "/" + folder, GetDataDir());
    // Action 1 passes over the "-s" layout. For other actions it comes first, with
    // solveMissingResults set; the plain layout sets that for action 1 alone.
    if (action != 1 && Exists(source + "-s.lay")) {
        OpenExampleLayout(frame, source + "-s.lay", true);
        return;
    }
    if (Exists(source + ".lay")) {
        OpenExampleLayout(frame, source + ".lay", action == 1);
        return;
    }
    if (!Exists(source + ".dia") && !Exists(source + ".prb"))
        throw std::runtime_error("problem file was not found in Morvex installation");
    std::vector<std::string> replaced;
    for (const char* extension : {".dia", ".prb"})
        if (Exists(source + extension))
            replaced.push_back(copy + extension);
    if (std::any_of(replaced.begin(), replaced.end(), Exists) && !AskReplaceExampleCopies(replaced))
        return;
    // After the question, so No keeps the windows open, and before the copying, so no window is
    // left showing a file that changes beneath it.
    frame.CloseAllWindows(false);
    int kind = doctemplate::Problem;
    std::string shown = copy + ".prb";
    if (Exists(source + ".dia")) {
        CopyWritable(source + ".dia", copy + ".dia");
        kind = doctemplate::Diagram;
        shown = copy + ".dia";
    }
    if (Exists(source + ".prb"))
        CopyWritable(source + ".prb", copy + ".prb");
    if (platform::CDocTemplate* docTemplate = GetDocTemplate(kind))
        ShowDocumentView(docTemplate, shown);
    if (action == 1 && Exists(source + ".prb")) {
        ForgetStaleListing(copy + ".o");
        // The run is synchronous because the listing is looked for right after it. A run that
        // makes none leaves the Exists test below false, and no results window opens.
        if (!Exists(copy + ".o"))
            frame.SolverRuns().RunSolver(copy + ".prb", runflag::Synchronous);
        platform::CDocTemplate* results = GetDocTemplate(doctemplate::Plot);
        if (!results)
            results = GetDocTemplate(doctemplate::ResultText);
        if (results && Exists(copy + ".o"))
            ShowDocumentView(results, copy + ".o");
    }
}

}  // namespace

void OnTrainingCard(CMainFrame& frame, int action, std::string name)
{
    RegisterExamplesStrings();
    try {
        RunTrainingCard(frame, action, std::move(name));
    } catch (const std::exception& error) {
        utils::ShowMessage(error.what());
    }
    frame.raise();
}

namespace {

void PostTrainingCard(CMainFrame& frame, int action, const std::string& name)
{
    QPointer<CMainFrame> owner(&frame);
    // A zero timer runs the card from the event loop, after the handler that posted it has
    // returned. Action and name are copied, as the caller's may be gone by then; with the frame as
    // context, Qt drops the call if the frame is destroyed first.
    QTimer::singleShot(0, owner, [owner, action, name] {
        if (owner)
            OnTrainingCard(*owner, action, name);
    });
}

}  // namespace

bool OnTrainingCardLink(const std::string& link)
{
    static constexpr std::string_view kScheme = "tcard:";
    if (link.size() < kScheme.size() || !utils::EqualsNoCase(link.substr(0, kScheme.size()), std::string(kScheme)))
        return false;
    const std::string rest = link.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    platform::CApplication* application = platform::CApplication::Instance();
    auto* frame = application ? dynamic_cast<CMainFrame*>(application->MainFrame()) : nullptr;
    // True with nothing posted: by its scheme the link is a card's, and the caller must not go on
    // to treat it as another kind of link.
    if (slash == std::string::npos || slash == 0 || !frame)
        return true;
    // Help stays usable over a modal dialog, but the card would close and
    // open windows behind it, the dialog's own document among them.
    if (QApplication::activeModalWidget()) {
        utils::ShowMessage("Close the open dialog first, then open the example again.");
        return true;
    }
    // The name is decoded after the split, so an escaped slash is not taken for the separator:
    // "tcard:1/a%2Bb" has action 1 and the name a+b.
    PostTrainingCard(*frame, utils::StringToInt(rest.substr(0, slash)),
                     QUrl::fromPercentEncoding(QByteArray::fromStdString(rest.substr(slash + 1))).toStdString());
    return true;
}

void InstallExampleTestVerbs(platform::CTestHook& hook, CMainFrame& frame)
{
    QPointer<CMainFrame> owner(&frame);
    hook.AddVerb("tcard", [owner](const std::string& arguments) {
        const std::size_t space = arguments.find(' ');
        if (!owner || space == std::string::npos)
            return std::string("error bad tcard");
        const int action = utils::StringToInt(arguments.substr(0, space));
        PostTrainingCard(*owner, action, arguments.substr(space + 1));
        // Says that the card is posted, not that it has run or succeeded.
        return std::string("ok");
    });
}

}  // namespace vexdesk
