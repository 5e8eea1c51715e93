/*
 * Runs the New File dialog and makes what it asks for: a problem or submodel text from a template,
 * a diagram with an optional companion text, or an empty symbol library. The dialog's values
 * become one NewFileRequest, from which NewFileTargets derives the paths that the replace
 * question, the writing and the refresh of the file cache go by. The type number indexes several
 * parallel tables, so it has to pass ValidType first. PrepareFileNewDlg must run before the dialog
 * opens, as it registers the strings and sets the starting choices.
 */
#include "vexdesk/shell/FileNew.h"

#include "diagram/DiagramFile.h"
#include "platform/Application.h"
#include "platform/Icons.h"
#include "platform/StandardCommands.h"
#include "platform/editkit/CrystalEditView.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListView.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/Hints.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/DialogHelpers.h"
#include "vexdesk/ui/TreeFunctions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QString>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace vexdesk {

namespace {

const utils::StringTableEntry kFileNewStrings[] = {
    {3256, "{}\nThis file already exists.\nShould it replace the existing file?"},
};

void RegisterFileNewStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kFileNewStrings); });
}

// Indexed by the type number, like the kind words, icons, document templates and extensions; the
// index in the dialog's type list is that number too. A new type has to take the same place in
// each of them.
const char* const kTypeTexts[] = {"Problem text", "Submodel text", "Diagram", "Symbol library"};
// These go into template names and hint names: "Problem" leads to Problem1.tpl and to
// DocHintProblem.
const char* const kKindWords[] = {"Problem", "Model", "Diagram", "Library"};
// Theme pictures where the desktop has them, our own letters otherwise.
QIcon TypeIcon(std::size_t type)
{
    static const struct {
        const char* themeName;
        const char* glyph;
        std::uint32_t colour;
    } kIcons[] = {{"text-x-generic", "P", 0x1A5276},
                  {"text-x-generic", "S", 0x117864},
                  {"x-office-drawing", "D", 0x7D3C98},
                  {"x-office-address-book", "L", 0x935116}};
    return QIcon::fromTheme(kIcons[type].themeName, platform::MakeGlyphIcon(kIcons[type].glyph, kIcons[type].colour));
}

const int kDocTemplates[] = {doctemplate::Problem, doctemplate::Submodel, doctemplate::Diagram,
                             doctemplate::SymbolLibrary};

// The tables are indexed with numbers that pass here, so the types have to stay without gaps
// between Problem and Library.
bool ValidType(int type)
{
    return type >= newfile::Problem && type <= newfile::Library;
}

// The check box counts for diagrams alone, as it can stay ticked while another type is chosen.
bool UsesModelFolders(int type, bool submodel)
{
    return type == newfile::Submodel || type == newfile::Library || (type == newfile::Diagram && submodel);
}

platform::DialogTemplate FileNewTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate t{IDD_FILE_NEW, "New File", {}};
    t.useCoordinates = true;
    t.width = 360;
    t.height = 190;
    // The title label and the parent label lie on the same spot, and UpdateControls shows one of
    // them at a time. The folder placeholder gives way to the tree in OnInitDialog.
    t.items = {
        {-1, ControlKind::Label, "Create in", 7, 7, 150, 8},
        {IDC_NEW_FOLDERS, ControlKind::Placeholder, "", 7, 18, 150, 165},
        {-1, ControlKind::Label, "File &type", 165, 7, 130, 8},
        {IDC_NEW_TYPE, ControlKind::DropDownList, "", 165, 18, 130, 14},
        {-1, ControlKind::Label, "File &name", 165, 38, 130, 8},
        {IDC_NEW_NAME, ControlKind::Edit, "", 165, 49, 130, 13},
        {IDC_NEW_SUBMODEL, ControlKind::CheckBox, "&Submodel", 165, 66, 130, 10},
        {IDC_NEW_TITLE_LABEL, ControlKind::Label, "&Title", 165, 82, 130, 8},
        {IDC_NEW_PARENT_LABEL, ControlKind::Label, "Sub&model of", 165, 82, 130, 8},
        {IDC_NEW_TITLE, ControlKind::Edit, "", 165, 93, 130, 13},
        {IDC_NEW_TEMPLATE_GROUP, ControlKind::GroupBox, "Template", 165, 112, 130, 40},
        {IDC_NEW_STANDARD, ControlKind::RadioButton, "&Standard template", 172, 124, 120, 10, true},
        {IDC_NEW_DOCUMENTATION, ControlKind::RadioButton, "&Documentation template", 172, 137, 120, 10},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 303, 7, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 303, 24, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 303, 41, 50, 14},
    };
    return t;
}

void ReplaceInPlace(std::string& text, const std::string& pattern, const std::string& replacement)
{
    text = utils::ReplaceAll(text, pattern, replacement);
}

// A file written whole under a temporary name and renamed onto its place.
void WriteWholeFile(const std::string& path, const std::string& data)
{
    // The temporary file lies in the target's own folder because a rename can put a file in place
    // in one step only within one file system.
    const std::string temporary = utils::GetFolder(path) + "/.new-XXXXXX";
    if (const int error = utils::WriteFileAtomically(path, data, temporary, 0, utils::NewFileMode()))
        throw std::runtime_error("failed to create file\n" + path + "\n" + std::strerror(error));
}

// The template text for the kind word and number, filled; on failure the
// message is shown and nothing comes back.
std::optional<FilledTemplate> ReadTemplate(const NewFileRequest& request, const std::string& word)
{
    // The choices count from 0 and the files from 1: choice 1 of "Problem" reads Problem2.tpl.
    const std::string name = word + std::to_string(request.templateChoice + 1) + ".tpl";
    try {
        const std::string folder = request.programDir + "/template";
        std::string path = FindFileNoCase(folder, name);
        if (path.empty())
            path = folder + "/" + name;
        return FillTemplate(utils::ReadWholeFile(path), request.title, request.fileName);
    } catch (const std::exception& error) {
        utils::ShowMessage(std::string("Failed to open template file\n") + error.what());
        return std::nullopt;
    }
}

}  // namespace

std::string GetInputFileExtension(bool problem)
{
    return problem ? "prb" : "mod";
}

std::string NewFileExtension(int type)
{
    static const char* const extensions[] = {"prb", "mod", "dia", "lbr"};
    return ValidType(type) ? extensions[type] : "";
}

std::string MakeNewFilePath(const std::string& folder, const std::string& name, int type)
{
    // The folder /d/ and the name pump.v2 give /d/pump.v2.dia for a diagram, while pump.DIA stays
    // as typed because its extension matches ignoring case. With no folder the bare name is used.
    std::string path = folder.empty() ? name : utils::RemoveSuffix(folder, "/") + "/" + name;
    const std::string extension = NewFileExtension(type);
    if (!utils::EqualsNoCase(utils::GetExtension(path), extension))
        path += "." + extension;
    return path;
}

FilledTemplate FillTemplate(const std::string& templateText, const std::string& title, const std::string& fileName)
{
    FilledTemplate filled;
    std::string text = utils::ReplaceAll(templateText, "\r\n", "\n");
    ReplaceInPlace(text, "#1", title);
    ReplaceInPlace(text, "#2", fileName);
    const std::size_t mark = text.size() > 1 ? text.find("#0", 1) : std::string::npos;
    if (mark != std::string::npos) {
        // For "ab\ncd#0e" the mark is at 5 and its line starts at 3, so the caret lands one line
        // down at column 2. Erasing the mark first leaves the text before it, which is all that is
        // counted, unchanged.
        text.erase(mark, 2);
        // Lines by their line feeds; the column in characters of the line's
        // UTF-8 prefix, as the text buffer counts them.
        editkit::TextPoint caret;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < mark; ++i)
            if (text[i] == '\n') {
                ++caret.line;
                lineStart = i + 1;
            }
        // An é takes two bytes of the prefix but counts as one column, which a difference of byte
        // positions would get wrong.
        caret.column = static_cast<int>(
            QString::fromUtf8(text.data() + lineStart, static_cast<qsizetype>(mark - lineStart)).size());
        filled.caret = caret;
    }
    filled.text = std::move(text);
    return filled;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(folder + "/" + name, error))
        return folder + "/" + name;
    // Opening the folder also clears the error the test above may have left, which would otherwise
    // end the loop at once. A folder that cannot be opened gives an empty result, not an
    // exception.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (utils::EqualsNoCase(it->path().filename().string(), name) && it->is_regular_file(error))
            return it->path().string();
    return {};
}

std::vector<std::string> NewFileTargets(const NewFileRequest& request)
{
    std::vector<std::string> targets{request.path};
    // Choice 0 makes a diagram alone; choice 1 adds a text of the same name, so /d/pump.dia brings
    // /d/pump.prb, or /d/pump.mod for a submodel. WriteNewFiles counts on the companion being
    // second.
    if (request.type == newfile::Diagram && request.templateChoice >= 1)
        targets.push_back(utils::ChangeExtension(request.path, GetInputFileExtension(!request.submodel)));
    return targets;
}

std::optional<editkit::TextPoint> WriteNewFiles(const NewFileRequest& request)
{
    std::optional<editkit::TextPoint> caret;
    std::string main;
    switch (request.type) {
    case newfile::Problem:
    case newfile::Submodel:
        // A template that cannot be read has shown its message already; the file is then still
        // made, empty and without a caret.
        if (auto filled = ReadTemplate(request, kKindWords[request.type])) {
            main = std::move(filled->text);
            caret = filled->caret;
        }
        break;
    case newfile::Diagram:
        // The companion goes first, so a failure to write it throws before a diagram exists
        // without its text. Its caret is dropped, since the diagram is what opens.
        if (request.templateChoice >= 1) {
            std::string companion;
            if (auto filled = ReadTemplate(request, request.submodel ? "model" : "problem"))
                companion = std::move(filled->text);
            WriteWholeFile(NewFileTargets(request)[1], companion);
        }
        main = diagram::DiagramHeaderText(request.title, request.submodel);
        break;
    default:
        break;
    }
    WriteWholeFile(request.path, main);
    return caret;
}

std::string FolderOfTreeItem(const QTreeWidgetItem* item)
{
    // The root item holds the folder's absolute path; below it one name each.
    const std::string path = ui::GetTreeItemPath(item);
    const QTreeWidgetItem* top = item;
    while (top && top->parent())
        top = top->parent();
    if (!top)
        return {};
    const std::string rootText = top->text(0).toStdString();
    // Separators are turned only after the root's text, which is a path already: the root /d and
    // the path /d\a\b give /d/a/b. The min keeps substr from throwing on a path shorter than that
    // text.
    std::string rest = path.substr(std::min(rootText.size(), path.size()));
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    return rootText + rest;
}

CFileNewDlg::CFileNewDlg(QWidget* parent) : CCSDialog(FileNewTemplate(), parent) {}

void CFileNewDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_NEW_TITLE, m_title);
    if (dx.IsSaving()) {
        auto* standard = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_NEW_STANDARD));
        auto* documentation = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_NEW_DOCUMENTATION));
        // Standard is 0, documentation is 1, and -1 means that neither is set, which OnFileNew
        // takes as 0.
        m_template = standard && standard->isChecked() ? 0 : documentation && documentation->isChecked() ? 1 : -1;
    } else {
        bool standard = m_template == 0;
        bool documentation = m_template == 1;
        platform::DDX_Check(dx, IDC_NEW_STANDARD, standard);
        platform::DDX_Check(dx, IDC_NEW_DOCUMENTATION, documentation);
    }
    DDX_FileName(dx, IDC_NEW_NAME, m_fileName);
    platform::DDX_CBIndex(dx, IDC_NEW_TYPE, m_fileType);
    platform::DDX_Check(dx, IDC_NEW_SUBMODEL, m_submodel);
}

bool CFileNewDlg::OnInitDialog()
{
    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    ReplacePlaceholder(IDC_NEW_FOLDERS, m_tree);
    QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree, [this](QTreeWidgetItem* item) {
        // A single placeholder child marks a folder whose subfolders have not been read. Once they
        // are filled in this test fails, so opening the folder again reads nothing.
        if (item->childCount() != 1 || item->child(0)->text(0) != ui::TreePlaceholder)
            return;
        delete item->takeChild(0);
        const std::string folder = FolderOfTreeItem(item);
        ui::FillFolderItem(*m_tree, folder, item, {});
    });
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_NEW_TYPE))) {
        combo->clear();
        for (std::size_t type = 0; type < std::size(kTypeTexts); ++type)
            combo->addItem(TypeIcon(type), kTypeTexts[type]);
        // Connected after the entries are in, because adding the first one to an empty combo box
        // already changes the index and would run UpdateControls too early.
        QObject::connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    }
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_NEW_SUBMODEL)))
        QObject::connect(box, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    // The type list needs its entries before a stored index can select one. UpdateControls comes
    // after, as it reads the type and check box from the controls.
    CCSDialog::OnInitDialog();
    UpdateControls();
    return true;
}

void CFileNewDlg::UpdateControls()
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_NEW_TYPE));
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_NEW_SUBMODEL));
    const int type = combo ? combo->currentIndex() : m_fileType;
    const bool submodel = box && box->isChecked();
    const bool models = UsesModelFolders(type, submodel);

    std::vector<std::string> roots;
    if (models) {
        for (int i = 0, n = GetModelDirCount(); i < n; ++i)
            roots.push_back(utils::RemoveSuffix(GetModelDir(i), "/"));
    }
    // A symbol library may also go into the user's own problem folder, where
    // the diagrams beside it find it; the first model folder is the
    // program's, which the user often may not write. Last, so it is the one
    // selected.
    const std::string data = GetDataDir();
    if (!models || (type == newfile::Library &&
                    std::find(roots.begin(), roots.end(), utils::RemoveSuffix(data, "/")) == roots.end()))
        roots.push_back(data);
    // The folder selected in the open list of problems or of submodels.
    std::string remembered;
    // The folder comes from an open list, the one of problems for a library too; with none open it
    // stays empty and the last root is selected.
    if (platform::CDocTemplate* lists = GetDocTemplate(doctemplate::FileList))
        if (auto* view = dynamic_cast<files::CFileListView*>(FindDocumentView(
                lists, models && type != newfile::Library ? files::ListOfSubmodels : files::ListOfProblems, 0, true)))
            remembered = view->Tree().SelectedFolder();

    if (m_tree) {
        // The tree is built anew on each change of the type or check box, so a folder picked
        // before gives way to the remembered or last one.
        m_tree->clear();
        QTreeWidgetItem* selected = nullptr;
        for (const std::string& root : roots) {
            auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(root)});
            m_tree->addTopLevelItem(item);
            if (ui::FolderHasSubfolders(root, {}))
                item->addChild(new QTreeWidgetItem(QStringList{ui::TreePlaceholder}));
            selected = item;
        }
        for (int i = 0; !remembered.empty() && i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = m_tree->topLevelItem(i);
            const std::string rootText = root->text(0).toStdString();
            // The added slash keeps the root /d/a from claiming a folder /d/ab.
            if (remembered != rootText && !remembered.starts_with(rootText + "/"))
                continue;
            QTreeWidgetItem* item = root;
            std::vector<std::string> names;
            // For /d/a/b under the root /d the split gives an empty name, a and b; the empty one
            // is skipped below.
            utils::SplitString(names, remembered.substr(rootText.size()), '/');
            for (const std::string& name : names) {
                if (name.empty())
                    continue;
                // Expanding comes before the search: it runs the itemExpanded handler, which fills
                // in the children the search needs.
                item->setExpanded(true);
                QTreeWidgetItem* child = ui::FindChildItemByText(*m_tree, item, name);
                // A folder that is not found leaves the selection on the deepest one reached.
                if (!child)
                    break;
                item = child;
            }
            selected = item;
            break;
        }
        if (selected)
            m_tree->setCurrentItem(selected);
    }

    const bool library = type == newfile::Library;
    // One edit field serves both labels: for a submodel it takes the parent, otherwise the title,
    // and either way its text replaces "#1" in the template.
    if (QWidget* w = GetDlgItem(IDC_NEW_TITLE_LABEL))
        w->setVisible(type != newfile::Submodel);
    if (QWidget* w = GetDlgItem(IDC_NEW_PARENT_LABEL)) {
        w->setVisible(type == newfile::Submodel);
        w->setEnabled(!library);
    }
    for (int id : {IDC_NEW_TITLE, IDC_NEW_TEMPLATE_GROUP, IDC_NEW_STANDARD, IDC_NEW_DOCUMENTATION})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(!library);
    if (box)
        box->setEnabled(type == newfile::Diagram);
}

void CFileNewDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // The folder is no part of DoDataExchange, so it is taken from the tree here, before the
    // dialog ends. GetFilePath relies on it.
    if (m_tree && m_tree->currentItem())
        m_folder = FolderOfTreeItem(m_tree->currentItem());
    EndDialog(platform::IDOK);
}

std::string CFileNewDlg::GetFilePath() const
{
    return MakeNewFilePath(m_folder, m_fileName, m_fileType);
}

void PrepareFileNewDlg(CFileNewDlg& dialog)
{
    RegisterFileNewStrings();
    RegisterDialogHelperStrings();
    const int last = GetSettingInt(5);
    // A stored number out of range would run past the type tables, so it falls back to a problem
    // text.
    dialog.m_fileType = ValidType(last) ? last : newfile::Problem;
    dialog.m_template = GetSettingInt(6) == 1 ? 1 : 0;
}

void OnFileNew(QWidget* parent)
{
    CFileNewDlg dialog(parent);
    PrepareFileNewDlg(dialog);
    if (dialog.DoModal() != platform::IDOK || !ValidType(dialog.m_fileType))
        return;
    // Stored before the replace question, so the choices are remembered even when the user then
    // answers No.
    WriteSettingInt(5, dialog.m_fileType);
    WriteSettingInt(6, dialog.m_template);

    NewFileRequest request;
    request.type = dialog.m_fileType;
    request.templateChoice = dialog.m_template < 0 ? 0 : dialog.m_template;
    request.submodel = dialog.m_submodel;
    request.path = dialog.GetFilePath();
    request.title = dialog.m_title;
    request.fileName = dialog.m_fileName;
    request.programDir = GetProgramDir();

    // Every file that would be replaced is named, the companion text too.
    std::string existing;
    for (const std::string& target : NewFileTargets(request))
        if (utils::FileExists(target))
            existing += (existing.empty() ? "" : "\n") + target;
    if (!existing.empty()) {
        std::string question = utils::LoadStringResource(3256);
        utils::FormatPlaceholder(question, existing);
        if (utils::ShowMessage(question, utils::MessageStyle::YesNo) != utils::MessageResult::Yes)
            return;
    }

    std::optional<editkit::TextPoint> caret;
    try {
        caret = WriteNewFiles(request);
    } catch (const std::exception& error) {
        utils::ShowMessage(std::string("Failed to create new file.\n") + error.what());
        return;
    }
    // The cache may still hold these paths as missing, so they are forgotten before the new
    // document opens.
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches())
        for (const std::string& target : NewFileTargets(request))
            caches->ForgetFileExists(target);
    ShowHint(3233, std::string("DocHint") + kKindWords[request.type]);

    platform::CDocTemplate* docTemplate = GetDocTemplate(kDocTemplates[request.type]);
    if (!docTemplate)
        return;
    platform::CViewBase* view = ShowDocumentView(docTemplate, request.path, true);
    // The cast gives null for a document that did not open or whose view is no text editor, so the
    // caret is set in texts alone.
    if (auto* edit = dynamic_cast<editkit::CCrystalEditView*>(view); edit && caret)
        edit->SetCursorPos(*caret);
}

void InstallFileNewCommand(CMainFrame& frame)
{
    frame.OnCommand(platform::cmd::FileNew, [&frame] { OnFileNew(&frame); });
}

}  // namespace vexdesk
