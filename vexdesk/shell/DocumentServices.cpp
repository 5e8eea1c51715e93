/*
 * Looks documents up by template index and path, and builds the saving, file dialogs, folder
 * settings and outside viewers of the shell on that lookup. A path goes through CanonicalPath
 * before it is compared, so one file reached by two spellings is found as one open document;
 * opening happens only when that search fails. The File Open handlers share a filter whose entry
 * order is also the meaning of the stored filter index. Folder and filter choices are kept in the
 * settings store, not in memory. InstallDocumentServices ties the handlers to the main frame.
 */
#include "vexdesk/shell/DocumentServices.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/DocTemplate.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/TestHook.h"
#include "platform/View.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/ContextHelp.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/StatusProgress.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/ui/DialogHelpers.h"
#include "platform/editkit/TextFileIO.h"

#include <algorithm>
#include <QMdiArea>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <mutex>
#include <unistd.h>

namespace vexdesk {

namespace {

namespace fs = std::filesystem;

const utils::StringTableEntry kDocumentServicesStrings[] = {
    {3230, "Open"},
    {3231, "Save"},
    {3238, "No application has been defined for viewing {} files. Use Preferences-Options and command and Tools tab "
           "to configure the application."},
};

// Must run before one of these texts is loaded; the flag makes repeated calls harmless, so each
// user of the table simply calls it first.
void RegisterDocumentServicesStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kDocumentServicesStrings); });
}

const std::string kDirsKey = std::string(ProgramKey) + "\\Settings\\Dirs";
// File Open and the commands of its pop-up both write their last folder and filter index here, but
// only File Open reads them back.
const std::string kOpenFileKey = std::string(ProgramKey) + "\\Layout\\Dialogs\\OpenFile";
const std::string kRunKey = std::string(ProgramKey) + "\\Settings\\Run";
constexpr const char* kDrawingFilesFilter =
    "Diagrams, libraries and model files (*.dia;*.lbr;*.prb;*.mod;*.cat;*.ftn)|*.dia;*.lbr;*.prb;*.mod;*.cat;*.ftn";

// Viewer settings: html, ps, pdf.
constexpr int kViewerSettings[] = {35, 36, 37};
// Runs parallel to kViewerSettings: ViewerIndex gives one index that is used in both arrays, so
// they must keep the same order and length.
const char* const kViewerExtensions[] = {"html", "ps", "pdf"};

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    // Only the last dot counts, and the folder is already cut off: "/a.b/rc.backup.prb" gives
    // "rc.backup", and a dot in a folder's name does no harm.
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsExecutable(const std::string& path)
{
    std::error_code error;
    // The regular-file test is needed because access with X_OK also succeeds for folders that may
    // be entered. The error_code overload keeps a missing path from throwing.
    return !path.empty() && fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

void RememberOpenFolder(const std::string& folder, int filterIndex)
{
    utils::WriteRegistryString(kOpenFileKey, "InitDir", folder);
    utils::WriteRegistryDword(kOpenFileKey, "FilterIndex", static_cast<std::uint32_t>(filterIndex));
}

}  // namespace

platform::CDocTemplate* GetDocTemplate(const platform::CDocManager& documents, int index)
{
    const auto& templates = documents.Templates();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    return index >= 0 && index < static_cast<int>(templates.size()) ? templates[static_cast<std::size_t>(index)].get()
                                                                     : nullptr;
}

platform::CDocTemplate* GetDocTemplate(int index)
{
    platform::CApplication* application = platform::CApplication::Instance();
    return application ? GetDocTemplate(application->DocManager(), index) : nullptr;
}

std::string CanonicalPath(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        return path;
    // Resolves links for the part of the path that exists and only tidies the rest, so a file not
    // yet written still gets a usable name. If that fails, the result is the absolute path with
    // its dots removed by text alone.
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : canonical).string();
}

platform::CDocument* FindOpenDocument(const platform::CDocTemplate* docTemplate, const std::string& path, bool baseName)
{
    if (!docTemplate)
        return nullptr;
    // With baseName the text is compared as it stands, so it must already be a bare stem: "rc"
    // finds "/m/rc.prb", while "rc.prb" does not.
    const std::string wanted = baseName ? path : CanonicalPath(path);
    for (platform::CDocument* document : docTemplate->GetDocuments()) {
        const std::string& own = document->GetPathName();
        // An untitled document has no path. Without this test an empty search path would match it,
        // because CanonicalPath leaves empty text empty.
        if (own.empty())
            continue;
        if (baseName ? utils::EqualsNoCase(StemOf(own), wanted) : CanonicalPath(own) == wanted)
            return document;
    }
    return nullptr;
}

platform::CDocument* FindOrOpenDocument(platform::CDocTemplate* docTemplate, const std::string& path, bool makeVisible)
{
    if (!docTemplate)
        return nullptr;
    // Looking first keeps a second document from being opened on the same file; makeVisible counts
    // only when the template really opens one.
    if (platform::CDocument* document = FindOpenDocument(docTemplate, path))
        return document;
    return docTemplate->OpenDocumentFile(path, makeVisible);
}

platform::CViewBase* GetDocumentView(const platform::CDocument* document, int n)
{
    // A document can have fewer views than the caller expects, so an index out of range answers
    // null instead of reading past the list.
    if (!document || n < 0 || n >= static_cast<int>(document->GetViews().size()))
        return nullptr;
    return document->GetViews()[static_cast<std::size_t>(n)];
}

platform::CViewBase* FindDocumentView(const platform::CDocTemplate* docTemplate, const std::string& path, int n,
                                      bool baseName)
{
    return GetDocumentView(FindOpenDocument(docTemplate, path, baseName), n);
}

platform::CViewBase* ShowDocumentView(platform::CDocTemplate* docTemplate, const std::string& path, bool makeVisible,
                                      int n, bool baseName)
{
    if (!docTemplate)
        return nullptr;
    if (platform::CDocument* open = FindOpenDocument(docTemplate, path, baseName)) {
        // The window of an open document is activated whatever makeVisible says. The view may be
        // null here, which ActivateViewFrame accepts.
        platform::CViewBase* view = GetDocumentView(open, n);
        ActivateViewFrame(view);
        return view;
    }
    return GetDocumentView(docTemplate->OpenDocumentFile(path, makeVisible), n);
}

void ActivateViewFrame(platform::CViewBase* view)
{
    // The child frame holds the views in its splitters, so the frame is the
    // window to activate however the view is split.
    auto* widget = dynamic_cast<platform::CView*>(view);
    platform::CMDIChildFrame* child = widget ? widget->GetParentFrame() : nullptr;
    if (!child)
        return;
    // A child frame outside an MDI area has no area to activate it in, and the call then changes
    // nothing.
    if (QMdiArea* area = child->mdiArea())
        area->setActiveSubWindow(child);
}

platform::CView* GetActiveView()
{
    platform::CApplication* application = platform::CApplication::Instance();
    platform::CMDIFrame* frame = application ? application->MainFrame() : nullptr;
    return frame ? frame->ActiveView() : nullptr;
}

platform::CDocTemplate* FindDocTemplateByName(const platform::CDocManager& documents, const std::string& name)
{
    const auto find = [&documents](const std::string& wanted) -> platform::CDocTemplate* {
        for (const auto& docTemplate : documents.Templates())
            if (docTemplate->GetDocString(platform::DocString::DocName) == wanted)
                return docTemplate.get();
        return nullptr;
    };
    if (platform::CDocTemplate* found = find(name))
        return found;
    // Allows for a menu text around the name: "&Plot..." has 8 characters, so substr(1, 4) gives
    // "Plot". The length test also keeps the unsigned subtraction from wrapping round.
    if (name.size() > 3)
        return find(name.substr(1, name.size() - 4));
    return nullptr;
}

platform::CDocTemplate* FindDocTemplateByString(const platform::CDocManager& documents, unsigned int stringId)
{
    const std::string name = utils::GetToken(utils::LoadStringResource(stringId), 1, '\n');
    for (const auto& docTemplate : documents.Templates())
        if (docTemplate->GetDocString(platform::DocString::DocName) == name)
            return docTemplate.get();
    return nullptr;
}

namespace {

// The timer's copy of one modified document: where its copy may go (beside
// the file, else in the program's folder of copies), written and recorded;
// without any place the user is told once. A kind without automatic copies
// of its own gets none.
void WriteAutosavedCopy(platform::CDocument& document, int* written)
{
    auto* autosaved = dynamic_cast<IAutosavedDocument*>(&document);
    if (!autosaved)
        return;
    CAutosavedCopy& copy = autosaved->AutosavedCopy();
    // Held as a copy, so the target, the retry and the record below all use the same name even if
    // saving alters the document's own.
    const std::string path = document.GetPathName();
    std::string target = copy.Target(path);
    // A text copy newer than the last edit holds it already.
    if (const auto* text = dynamic_cast<const CInputDoc*>(&document))
        if (!target.empty() && target == copy.Own() && editkit::GetFileStamp(target) >= text->GetChangeTime())
            return;
    bool saved = !target.empty() && document.DoSave(target, false);
    // Only a failed copy beside the file is tried again, for instance where its folder cannot be
    // written. The second Target call is told not to answer that place, and a failure elsewhere is
    // final.
    if (!saved && !target.empty() && target == MakeBackupPath(path, true)) {
        target = copy.Target(path, false);
        saved = !target.empty() && document.DoSave(target, false);
    }
    if (!saved) {
        copy.TellNoCopy(path);
        return;
    }
    // Recorded only after a successful save, so the copy's record does not name a file that was
    // never written.
    copy.Written(target, path);
    if (written)
        ++*written;
}

}  // namespace

// The two modes treat failure differently. A plain save stops at the first document that cannot be
// saved, and those saved before it stay saved and counted. A backup that fails for a titled
// document is reported by WriteAutosavedCopy and the loop goes on, so true does not mean that
// every document got its copy.
bool SaveModifiedDocuments(const platform::CDocManager& documents, bool backup, int* written)
{
    using namespace doctemplate;
    for (int index : {Problem, Submodel, Diagram, SymbolLibrary, LatexText}) {
        platform::CDocTemplate* docTemplate = GetDocTemplate(documents, index);
        if (!docTemplate)
            continue;
        for (platform::CDocument* document : docTemplate->GetDocuments()) {
            if (!document->IsModified())
                continue;
            // An untitled document has no backup name; it asks for a name.
            // One document's copy that cannot be had stops no other's. A
            // kind without copies of its own gets none: nothing would offer
            // or delete it, and the name may hold a file of the user's.
            const std::string& path = document->GetPathName();
            if (backup && !path.empty()) {
                WriteAutosavedCopy(*document, written);
                continue;
            }
            // Saves under the document's own path.
            if (!document->DoSave(path, false))
                return false;
            if (written)
                ++*written;
        }
    }
    return true;
}

std::vector<std::string> UnsavedRunInputs(const platform::CDocManager& documents, const std::string& problem)
{
    std::vector<std::string> unsaved;
    // Both sides are made absolute before they are compared, so a problem given by a relative path
    // still matches its open document.
    const std::string wanted = utils::MakeAbsolutePath(problem);
    for (const int index : {doctemplate::Problem, doctemplate::Submodel})
        if (platform::CDocTemplate* docTemplate = GetDocTemplate(documents, index))
            for (const platform::CDocument* document : docTemplate->GetDocuments()) {
                const std::string& path = document->GetPathName();
                // Every modified submodel counts, since which ones the problem uses is not worked
                // out here. Untitled documents are left out, as they have no file a run could
                // read.
                if (document->IsModified() && !path.empty() &&
                    (index == doctemplate::Submodel || utils::MakeAbsolutePath(path) == wanted))
                    unsaved.push_back(path);
            }
    return unsaved;
}

void CheckDocumentsOnDisk(const platform::CDocManager& documents)
{
    using namespace doctemplate;
    for (int index : {Problem, Submodel, Diagram, SymbolLibrary, Plot, LatexText})
        if (platform::CDocTemplate* docTemplate = GetDocTemplate(documents, index))
            for (platform::CDocument* document : docTemplate->GetDocuments())
                if (auto* watching = dynamic_cast<IFileWatchingDocument*>(document))
                    watching->CheckFileOnDisk();
}

void NotifyFileChanged(const platform::CDocManager& documents, const std::string& path)
{
    using namespace doctemplate;
    // Narrower than CheckDocumentsOnDisk: only problem and submodel documents are told of a
    // changed path, and each decides for itself whether it matters.
    for (int index : {Problem, Submodel})
        if (platform::CDocTemplate* docTemplate = GetDocTemplate(documents, index))
            for (platform::CDocument* document : docTemplate->GetDocuments())
                if (auto* watching = dynamic_cast<IFileWatchingDocument*>(document))
                    watching->OnFileChanged(path);
}

void ForEachOpenInputDoc(const std::function<void(CInputDoc&)>& visit)
{
    // Goes through the running application's templates; without an application these are null and
    // visit is not called.
    for (const int index : {doctemplate::Problem, doctemplate::Submodel})
        if (platform::CDocTemplate* docTemplate = GetDocTemplate(index))
            for (platform::CDocument* document : docTemplate->GetDocuments())
                if (auto* input = dynamic_cast<CInputDoc*>(document))
                    visit(*input);
}

std::string MakeBackupPath(const std::string& path, bool toBackup)
{
    if (!toBackup) {
        // Skips the 7 characters of ".backup" and keeps the dot after it: in "rc.backup.prb" the
        // match is at 2, so "rc" is joined with the text from 9, ".prb". A name without the marker
        // comes back unchanged.
        const std::size_t at = path.rfind(".backup.");
        return at == std::string::npos ? path : path.substr(0, at) + path.substr(at + 7);
    }
    return DocumentBackupPath(path);
}

std::string GetProgramDir() { return utils::GetProgramFolder(); }

int GetModelDirCount()
{
    // The count includes folder 0, so the default of 1 means the program's own submodels and no
    // others.
    return ClampStoredCount(utils::ReadRegistryDword(kDirsKey, "ModelCount", 1));
}

std::string GetModelDir(int i, const std::string& programDir)
{
    if (i == 0)
        return programDir + "/submodels";
    // A number without a stored folder gives empty text, not an error.
    return utils::ReadRegistryString(kDirsKey, "Model" + std::to_string(i), "");
}

std::string GetModelDir(int i)
{
    return GetModelDir(i, GetProgramDir());
}

std::string GetModelDirs(const std::string& separator, const std::string& programDir)
{
    std::string folders;
    const int count = GetModelDirCount();
    // An empty entry still gets its separator, so positions match folder numbers: with ";" and an
    // unset folder 1 the result looks like "/p/submodels;;/m".
    for (int i = 0; i < count; ++i)
        folders += (i ? separator : std::string()) + GetModelDir(i, programDir);
    return folders;
}

std::string GetModelDirs(const std::string& separator)
{
    return GetModelDirs(separator, GetProgramDir());
}

std::string DefaultDataDir()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask; taken as it is, it
    // would make the data folder depend on the current one.
    std::string base = data && *data == '/' ? data : std::string(home ? home : "") + "/.local/share";
    const std::string folder = base + "/QOR";
    // The user's models: only the user may enter the folder.
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        // Only the parents are made with the usual mode. The last folder comes from mkdir so that
        // it has mode 0700 from the start, with no moment when others could enter. The mode of a
        // folder that already exists is left alone.
        std::filesystem::create_directories(base, error);
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

std::string GetDataDir()
{
    std::string folder = utils::ReadRegistryString(kDirsKey, "Data", "");
    if (folder.empty())
        folder = DefaultDataDir();
    // Stops at one character so that "/" itself survives; "/data//" becomes "/data".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string PromptFileName(bool open, const std::string& defaultName, bool useDefault, const std::string& initialDir,
                           unsigned int titleId, int* filterIndex, const std::string& filter,
                           std::vector<std::string>* several)
{
    RegisterDocumentServicesStrings();
    platform::FileDialogRequest request;
    request.open = open;
    request.title = utils::LoadStringResource(titleId ? titleId : open ? 3230u : 3231u);
    request.filter = filter;
    request.initialPath = initialDir;
    // The name is joined to the starting folder, so a dialog can open there with the name filled
    // in; without a folder the name stands alone.
    if (useDefault && !defaultName.empty())
        request.initialPath = initialDir.empty() ? defaultName : initialDir + "/" + defaultName;
    int chosen = filterIndex ? *filterIndex : 0;
    request.filterIndex = chosen;
    // The dialog writes its choice to this local, not to the caller's variable, so that Cancel can
    // leave the caller's index as it was.
    request.selectedFilter = &chosen;
    // A save dialog gets no list even when the caller passes one, as it answers a single name.
    request.selectedFiles = open ? several : nullptr;
    // The automatic copies are offered after a crash, not opened as documents.
    if (open)
        request.hiddenNames = {"*.backup.*"};
    const std::string path = platform::AskFileName(request);
    // A dialog that knows only one answer answered one file.
    if (request.selectedFiles && request.selectedFiles->empty() && !path.empty())
        request.selectedFiles->push_back(path);
    if (!path.empty() && filterIndex)
        *filterIndex = chosen;
    return path;
}

bool PromptAndOpenDocument(platform::CDocManager& documents, const std::string& filter, const std::string& initialDir,
                           int* filterIndex, platform::CDocTemplate* docTemplate, std::string* folderOut,
                           const DocumentOpener& opener)
{
    const std::string path = PromptFileName(true, {}, false, initialDir, 0, filterIndex, filter);
    if (path.empty())
        return false;
    // A given template wins over the opener, which forces the document kind whatever the
    // extension. The result of opening is not looked at: true says that a file was chosen, not
    // that it opened.
    if (docTemplate)
        docTemplate->OpenDocumentFile(path, true);
    else if (opener)
        opener(path);
    else
        documents.OpenDocumentFile(path);
    if (folderOut)
        *folderOut = CanonicalPath(fs::path(path).parent_path().string());
    return true;
}

std::string OpenFileFilter(const platform::CDocManager& documents)
{
    using namespace doctemplate;
    // The order is a contract: the filter index counts these entries from 1, it is kept in the
    // settings, and kKinds in OnFileOpenKind names places 1 to 7 by number. New entries must not
    // go between the first seven.
    FilterList filters;
    for (int index : {Problem, Submodel, Diagram, SymbolLibrary, ResultText, LatexText, ScreenLayout})
        AddDocTemplateFilter(filters, documents, index);
    // Every text of a model at once, after the kinds' own entries so that
    // their places stay.
    filters.push_back("All model files (*.prb;*.mod;*.cat;*.ftn)|*.prb;*.mod;*.cat;*.ftn");
    AddStringFilter(filters, 3239);
    // Last, so that the places of the others stay: what a diagram window
    // opens.
    filters.push_back(kDrawingFilesFilter);
    return JoinFileFilters(filters);
}

void OnFileOpen(platform::CDocManager& documents, const DocumentOpener& opener, const std::string& activeDocumentPath)
{
    const std::string activeFolder = activeDocumentPath.empty() ? std::string() : utils::GetFolder(activeDocumentPath);
    // The active document's folder comes first, then the folder last remembered, then the data
    // folder. GetDataDir is evaluated even when a remembered folder exists, and it can create the
    // default folder.
    const std::string initialDir =
        !activeFolder.empty() ? activeFolder : utils::ReadRegistryString(kOpenFileKey, "InitDir", GetDataDir());
    int filterIndex = static_cast<int>(utils::ReadRegistryDword(kOpenFileKey, "FilterIndex", 1));
    const std::string filter = OpenFileFilter(documents);
    // From a diagram or a library: diagrams, libraries and the model files
    // they draw, whatever was chosen last elsewhere.
    const std::string extension = utils::GetExtension(activeDocumentPath);
    // The index is worked out from the bars in the filter, two to an entry, so it moves along when
    // entries are added before the drawing files.
    if (utils::EqualsNoCase(extension, "dia") || utils::EqualsNoCase(extension, "lbr"))
        filterIndex = static_cast<int>(std::count(filter.begin(), filter.end(), '|') - 1) / 2;
    std::vector<std::string> paths;
    // The returned path is not needed, because PromptFileName also puts a single answer into
    // paths. After Cancel the list is empty, so nothing is opened or remembered.
    PromptFileName(true, {}, false, initialDir, 0, &filterIndex, filter, &paths);
    for (const std::string& path : paths) {
        if (opener)
            opener(path);
        else
            documents.OpenDocumentFile(path);
    }
    // With several files chosen, the folder of the first one is remembered, together with the
    // filter the user left selected.
    if (!paths.empty())
        RememberOpenFolder(CanonicalPath(fs::path(paths.front()).parent_path().string()), filterIndex);
}

bool OnFileOpenKind(platform::CDocManager& documents, int command, const DocumentOpener& opener)
{
    struct Kind {
        int command;
        bool submodelFolder;
        int filterIndex;
        int docTemplate;  // -1: by extension
    };
    // Each row gives the command, whether to start in the submodel folder, the filter's place, and
    // the template. Command 6079 shows the result-text entry, 5, but opens the file as a plot, so
    // here the extension must not decide.
    static constexpr Kind kKinds[] = {
        {6073, false, 1, -1}, {6074, true, 2, -1},  {6076, false, 3, -1}, {6077, true, 4, -1},
        {6078, false, 5, -1}, {6079, false, 5, doctemplate::Plot},    {6080, false, 7, -1},
    };
    for (const Kind& kind : kKinds) {
        if (kind.command != command)
            continue;
        // A copy, because the dialog writes the user's filter back through the pointer and the
        // table is constant.
        int filterIndex = kind.filterIndex;
        std::string folder;
        platform::CDocTemplate* docTemplate = kind.docTemplate < 0 ? nullptr : GetDocTemplate(documents, kind.docTemplate);
        if (PromptAndOpenDocument(documents, OpenFileFilter(documents),
                                  kind.submodelFolder ? GetModelDir(0) : GetDataDir(), &filterIndex, docTemplate,
                                  &folder, opener))
            RememberOpenFolder(folder, filterIndex);
        // True means the command was recognised, even when the user cancelled; only the remembered
        // folder depends on a choice.
        return true;
    }
    return false;
}

namespace {

// The index of a viewer's extension; -1 for an extension without one.
int ViewerIndex(const std::string& extension)
{
    int found = -1;
    // The extension is compared without its dot and without regard to letter case, so "PDF" gives
    // 2.
    for (int i = 0; i < 3; ++i)
        if (utils::EqualsNoCase(extension, kViewerExtensions[i]))
            found = i;
    return found;
}

}  // namespace

std::string ViewerProgram(const std::string& extension)
{
    const int found = ViewerIndex(extension);
    if (found < 0)
        return {};
    const std::string setting = GetSetting(kViewerSettings[found]);
    std::string viewer = setting;
    std::error_code error;
    // The desktop's program replaces a setting that is empty or names no regular file. When the
    // desktop has none either, the setting is kept as typed, so the answer is empty only if the
    // setting was empty too.
    if (setting.empty() || !fs::is_regular_file(setting, error)) {
        const std::string associated = FindAssociatedProgram(kViewerExtensions[found]);
        if (!associated.empty())
            viewer = associated;
    }
    return viewer;
}

void OpenWithViewer(const std::string& extension, const std::string& path)
{
    // Tested apart from the empty viewer below, so an extension outside the table is ignored
    // silently and the message appears only for a supported kind without a program.
    if (ViewerIndex(extension) < 0)
        return;
    const std::string viewer = ViewerProgram(extension);
    if (viewer.empty()) {
        RegisterDocumentServicesStrings();
        std::string text = utils::LoadStringResource(3238);
        utils::ShowMessage(utils::FormatPlaceholder(text, extension));
        return;
    }
    // An argument vector: quotes or blanks in the path are only text.
    utils::RunProcess({viewer, path}, 0, 0);
}

std::string GetJavaRuntimeCommand()
{
    std::string command = utils::ReadRegistryString(kRunKey, "JavaRuntime", "");
    // The setting may hold a whole file-association command. From /usr/bin/java -jar "%1" %* the
    // ending is cut, and the second trim removes the blank left after "java".
    command = utils::RemoveSuffix(utils::Trim(command, " \r\n\t"), "-jar \"%1\" %*");
    command = utils::Trim(command, " \r\n\t");
    // A setting is taken as given, without testing that it can be run; only the JAVA_HOME
    // candidate below is tested, and if that fails the search goes on to the path.
    if (!command.empty())
        return command;
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
        const std::string java = std::string(home) + "/bin/java";
        if (IsExecutable(java))
            return java;
    }
    return utils::FindProgramOnPath("java");
}

int SplitStringToList(std::vector<std::string>& pieces, const std::string& text, char separator)
{
    return utils::SplitString(pieces, text, separator);
}

void InstallDocumentServices(platform::CMDIFrame& frame)
{
    // The handler keeps a reference to the frame, so the frame must live as long as its commands.
    // The application is looked up when the command runs, not at installation.
    frame.OnCommand(FileOpenCommand, [&frame] {
        // The document is asked for only when a view is active; otherwise the empty path makes
        // OnFileOpen start from the remembered folder.
        const platform::CDocument* active = frame.ActiveView() ? frame.ActiveDocument() : nullptr;
        if (platform::CApplication* application = platform::CApplication::Instance())
            OnFileOpen(application->DocManager(), OpenDocumentByExtension, active ? active->GetPathName() : std::string());
    });
    frame.OnCommandRange(FirstFileOpenKind, LastFileOpenKind, [](int command) {
        if (platform::CApplication* application = platform::CApplication::Instance())
            OnFileOpenKind(application->DocManager(), command, OpenDocumentByExtension);
    });
    InstallHelpFileCommands(frame);
    InstallMenuCommandHelp(&frame);
    GetStatusProgress(frame);
    InstallHelpViewer(GetProgramDir());
    // The help test verbs are added only when the application object owns a test hook; an ordinary
    // start without one skips them.
    if (auto* hook = qApp->findChild<platform::CTestHook*>())
        InstallHelpTestVerbs(*hook);
}

}  // namespace vexdesk
