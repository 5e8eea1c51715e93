/*
 * Gathers a document and the files it depends on into one export set, then copies the set into a
 * folder or packs it into a cabinet. ExportFile saves the modified documents and starts Export,
 * which runs the dialog, stores the choices and does the writing. CollectDocumentFiles fills the
 * set from the listing, the document, its parsed system and its diagram, with CollectSystemFiles
 * and CollectDiagramFiles doing the last two. The collectors fail by returning false with a text
 * in error; Export turns that into an exception, so one handler in ExportFile tells of them all.
 */
#include "vexdesk/shell/ProjectExportDlg.h"

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "platform/Application.h"
#include "utils/DirManager.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/DialogHelpers.h"

#include <QAbstractButton>

#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace vexdesk {

namespace {

namespace fs = std::filesystem;

// Fill puts its values into the "{}" places in order: 3138 takes the text of the failure, 3139 the
// document's file name and then the folder or archive.
const utils::StringTableEntry kProjectExportDlgStrings[] = {
    {3138, "Failed to export file\n{}"},
    {3139, "The file '{}' has been sucessfully exported into the folder/archive\n'{}'"},
};

void RegisterProjectExportDlgStrings()
{
    // ExportFile and Export both come through here; the flag keeps the table from being registered
    // again on each export.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kProjectExportDlgStrings); });
}

// DoDataExchange addresses the controls by the ids given here and OnButton picks out the browse
// button by its own, so an id changed in one place must change in the others. The items with -1
// are never addressed.
platform::DialogTemplate ExportTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate t{IDD_PROJECT_EXPORT, "Export of Problem or Submodel", {}};
    t.useCoordinates = true;
    t.width = 280;
    t.height = 100;
    t.items = {
        {-1, ControlKind::GroupBox, "Export to", 7, 7, 206, 28},
        {IDC_EXPORT_TO_FOLDER, ControlKind::RadioButton, "&folder", 14, 18, 80, 10, true},
        {IDC_EXPORT_TO_ARCHIVE, ControlKind::RadioButton, "&packed file", 104, 18, 100, 10},
        {-1, ControlKind::Label, "&Destination", 7, 42, 100, 8, true},
        {IDC_EXPORT_DESTINATION, ControlKind::Edit, "", 7, 52, 186, 13},
        {IDC_EXPORT_BROWSE, ControlKind::Button, "...", 196, 52, 17, 13},
        {IDC_EXPORT_RESULTS, ControlKind::CheckBox, "&Simulation results", 7, 72, 120, 10},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 223, 7, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 223, 24, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 223, 41, 50, 14},
    };
    return t;
}

// The string's "{}" places filled in order; a value's own "{}" stays as it is.
std::string Fill(unsigned int id, std::initializer_list<std::string> values)
{
    const std::string text = utils::LoadStringResource(id);
    std::string filled;
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("{}", from);
        // More values than places: the surplus values are dropped.
        if (at == std::string::npos)
            break;
        filled += text.substr(from, at - from) + value;
        // The search goes on in the text behind the place, not in the filled result. With "a {} b
        // {}" and the values "{}" and "y", the first place is at 2, the search resumes at 4 and
        // finds 7, giving "a {} b y".
        from = at + 2;
    }
    return filled + text.substr(from);
}

bool IsFile(const std::string& path)
{
    // The overload with an error code does not throw on a path that cannot be examined; such a
    // path, like a folder, counts as no file.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// An empty path counts as added, so an item that has no file of its own does not end the
// collection.
bool Add(CExportSet& set, const std::string& path, std::string& error)
{
    return path.empty() || set.Add(path, error);
}

// The work folder of an archive export: made here, gone however the export
// ends.
class CWorkFolder {
public:
    explicit CWorkFolder(const std::string& besides)
    {
        // mkdtemp overwrites the six X in place, so the name is taken into m_path only after the
        // call. When it fails the constructor throws, the destructor does not run and there is no
        // folder to remove.
        std::string pattern = besides + "/$export-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot create a work folder in\n" + besides);
        m_path = pattern;
    }
    ~CWorkFolder()
    {
        // The destructor may run while an exception is on its way to ExportFile; a second one
        // thrown here would end the program, so removal errors are dropped.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

CProjectExportDlg::CProjectExportDlg(QWidget* parent) : CCSDialog(ExportTemplate(), parent) {}

void CProjectExportDlg::DoDataExchange(platform::CDataExchange& dx)
{
    // Two flags stand in for the one number, as each radio button is exchanged on its own. When
    // saving, the archive flag alone decides: with neither button set the type is 0, a folder.
    bool toFolder = exportType == 0;
    bool toArchive = exportType == 1;
    platform::DDX_Check(dx, IDC_EXPORT_TO_FOLDER, toFolder);
    platform::DDX_Check(dx, IDC_EXPORT_TO_ARCHIVE, toArchive);
    if (dx.IsSaving())
        exportType = toArchive ? 1 : 0;
    platform::DDX_Text(dx, IDC_EXPORT_DESTINATION, destination);
    platform::DDX_Check(dx, IDC_EXPORT_RESULTS, results);
}

void CProjectExportDlg::OnButton(int id)
{
    if (id == IDC_EXPORT_BROWSE)
        OnBrowse();
    else
        CCSDialog::OnButton(id);
}

void CProjectExportDlg::OnBrowse()
{
    // Takes in what is typed and checked before browsing. The dialog then starts from the current
    // destination and type, and the UpdateData(false) at the end does not put older values back
    // into the controls.
    if (!UpdateData(true))
        return;
    std::string chosen;
    if (exportType == 0) {
        CFolderDialog dialog(destination, 0, this);
        if (dialog.DoModal() == platform::IDOK)
            chosen = dialog.GetFolderPath();
    } else {
        FilterList filters;
        AddStringFilter(filters, 3242);
        AddStringFilter(filters, 3239);
        chosen = PromptFileName(true, destination, true, utils::GetFolder(destination), 0, nullptr,
                                JoinFileFilters(filters));
    }
    // Nothing was chosen, so the typed destination stays.
    if (chosen.empty())
        return;
    destination = chosen;
    UpdateData(false);
}

// Walks the submodels with a stack of its own instead of recursion. Paths come only from the
// external submodels, catalogues and function files of each visited system; the root's own file is
// added by CollectDocumentFiles.
bool CollectSystemFiles(CExportSet& set, const CSystemInfo& root, std::string& error)
{
    // A submodel shared by many instances, at any depth, is visited once.
    std::unordered_set<const CSystemInfo*> seen{&root};
    std::vector<const CSystemInfo*> pending{&root};
    while (!pending.empty()) {
        const CSystemInfo* system = pending.back();
        pending.pop_back();
        for (const InstanceRecord* instance : system->instances) {
            // The name is looked up from the system that holds the instance, not from the root.
            const CSystemInfo* used = instance ? system->FindSubmodel(instance->submodelName) : nullptr;
            // insert tells whether the system is new: of two instances naming the same submodel,
            // the first pushes it and the second does nothing. The root is in the set from the
            // start, so a submodel leading back to it cannot loop.
            if (used && seen.insert(used).second)
                pending.push_back(used);
        }
        for (const CSystemInfo* external : system->externalSubmodels)
            if (external && !Add(set, external->GetPath(), error))
                return false;
        for (const CCatalog* catalog : system->catalogs)
            if (catalog && !Add(set, catalog->path, error))
                return false;
        for (const CFunctionInfo* function : system->functionInfos)
            if (function && !Add(set, function->path, error))
                return false;
    }
    return true;
}

bool CollectDocumentFiles(CExportSet& set, const std::string& path, bool results, const CSystemInfo* system,
                          std::string& error)
{
    // For "tank.prb" this is "tank.o". A listing that is wanted but does not exist is passed over
    // and is no failure.
    const std::string listing = utils::ChangeExtension(path, "o");
    if (results && IsFile(listing) && !set.Add(listing, error))
        return false;
    if (!set.Add(path, error))
        return false;
    // Kept apart from system so that only an info fetched here is released below; one passed in
    // stays with the caller.
    CSystemInfo* parsed = nullptr;
    if (!system) {
        CInfoCaches* caches = GetTextServices().GetInfoCaches();
        parsed = caches ? caches->GetFileInfo(path, false) : nullptr;
        system = parsed;
    }
    // Without a system, because there is no cache or it gave no info, the document and its diagram
    // are still exported.
    const bool collected = !system || CollectSystemFiles(set, *system, error);
    // Released after the last use and on success and conflict alike, which is why the result waits
    // in collected.
    if (parsed)
        parsed->Release();
    if (!collected)
        return false;
    // A document without a diagram file is complete as it is.
    return !IsFile(utils::ChangeExtension(path, utils::FileExtensions::Diagram)) ||
           CollectDiagramFiles(set, path, error);
}

namespace {

// Notes the library of every part the reader meets and hands out no symbol:
// reading the diagram then loads no library and asks about no missing symbol.
class CExportLibraryNames : public diagram::ILibrarySymbols {
public:
    explicit CExportLibraryNames(const diagram::ILibrarySymbols& symbols) : m_symbols(symbols) {}
    diagram::CDSymbol* FindLibrarySymbol(const std::string& library, const std::string& /*symbol*/,
                                         const std::string& /*folder*/) override
    {
        names.insert(library);
        return nullptr;
    }
    // The model folders are those of the real symbols, so CollectDiagramFiles searches where the
    // diagram window would.
    int GetModelDirCount() const override { return m_symbols.GetModelDirCount(); }
    std::string GetModelDir(int i) const override { return m_symbols.GetModelDir(i); }

    diagram::LibraryNameSet names;

private:
    const diagram::ILibrarySymbols& m_symbols;
};

}  // namespace

bool CollectDiagramFiles(CExportSet& set, const std::string& path, std::string& error)
{
    const std::string diagramPath = utils::ChangeExtension(path, utils::FileExtensions::Diagram);
    if (!set.Add(diagramPath, error))
        return false;
    CExportLibraryNames libraries(GetDiagramSymbols());
    {
        // Only the names gathered in libraries are needed; the diagram itself is gone before the
        // search for files begins.
        diagram::CDDiagram content;
        content.LoadFile(diagramPath, libraries, nullptr);
    }
    const std::string folder = utils::GetFolder(diagramPath);
    for (const std::string& name : libraries.names) {
        const std::string fileName = name + "." + utils::FileExtensions::SymbolLibrary;
        std::string library = utils::FindFileIgnoringCase(folder, fileName);
        // The first hit wins: a library beside the diagram hides one of the same name in a model
        // folder, and an earlier model folder hides a later one.
        for (int i = 0; library.empty() && i < libraries.GetModelDirCount(); ++i)
            if (const std::string modelFolder = libraries.GetModelDir(i); !modelFolder.empty())
                library = utils::FindFileIgnoringCase(modelFolder, fileName);
        if (!library.empty() && !set.Add(library, error))
            return false;
    }
    return true;
}

namespace {

// Returns quietly when the user cancels or declines to overwrite; failures leave as exceptions for
// ExportFile.
void Export(QWidget* parent, const std::string& documentPath)
{
    RegisterProjectExportDlgStrings();
    CProjectExportDlg dialog(parent);
    // The proposal is the document's path without its extension. Should "/m/tank.prb" come back as
    // "/m/tank.", the dot left at the end is taken off.
    dialog.destination = utils::ChangeExtension(documentPath, "");
    if (dialog.destination.ends_with('.'))
        dialog.destination.pop_back();
    // A stored value other than 1 counts as 0, so the dialog starts with one of its two types.
    dialog.exportType = utils::ReadRegistryDword(kModelExportKey, "ExportType", 0) == 1 ? 1 : 0;
    dialog.results = utils::ReadRegistryDword(kModelExportKey, "Results", 0) == 1;
    if (dialog.DoModal() != platform::IDOK)
        return;
    // Stored as soon as the dialog is accepted, so the choices are remembered even when the export
    // fails later.
    utils::WriteRegistryDword(kModelExportKey, "ExportType", static_cast<std::uint32_t>(dialog.exportType));
    utils::WriteRegistryDword(kModelExportKey, "Results", dialog.results ? 1 : 0);

    const bool toArchive = dialog.exportType == 1;
    std::string error;
    CExportSet set;
    if (!CollectDocumentFiles(set, documentPath, dialog.results, nullptr, error))
        throw std::runtime_error(error);
    std::vector<std::string> sources;
    for (const auto& [name, path] : set.Files())
        sources.push_back(path);

    const std::string fileName = utils::GetBaseName(documentPath, true);
    if (toArchive) {
        const std::string archive = ExportArchivePath(dialog.destination);
        if (IsFile(archive) &&
            utils::ShowMessage("File\n" + archive + "\nalready exists. Overwrite?", utils::MessageStyle::YesNo) !=
                utils::MessageResult::Yes)
            return;
        // Made beside the document and removed on leaving this block, by return or by exception.
        // The set is first copied here, and packed only if the copy succeeded.
        CWorkFolder work(utils::GetFolder(documentPath));
        if (!CopyExportSet(set, work.Path(), error) || !PackFolderToCabinet(work.Path(), archive, error))
            throw std::runtime_error(error);
        utils::ShowMessage(Fill(3139, {fileName, archive}), utils::MessageStyle::IconInformation);
        return;
    }
    const std::string folder = dialog.destination;
    std::error_code existing;
    if (fs::is_directory(folder, existing)) {
        // Refused before the question: saying Yes would delete the sources.
        if (!CheckExportDestination(folder, sources, error))
            throw std::runtime_error(error);
        if (utils::ShowMessage("Folder\n" + folder + "\nalready exists. Overwrite?", utils::MessageStyle::YesNo) !=
            utils::MessageResult::Yes)
            return;
    }
    if (!CopyExportSet(set, folder, error))
        throw std::runtime_error(error);
    utils::ShowMessage(Fill(3139, {fileName, folder}), utils::MessageStyle::IconInformation);
}

}  // namespace

void ExportFile(QWidget* parent, const std::string& documentPath)
{
    RegisterProjectExportDlgStrings();
    // The export copies and parses files on disk, so edits still in the editors must be written
    // first. This happens even if the path then turns out to be no file.
    GetTextServices().SaveModifiedDocuments();
    if (documentPath.empty() || !IsFile(documentPath))
        return;
    try {
        Export(parent, documentPath);
    } catch (const std::exception& failure) {
        // An exception without a text ends the export with no box.
        if (*failure.what())
            utils::ShowMessage(Fill(3138, {failure.what()}));
    }
}

}  // namespace vexdesk
