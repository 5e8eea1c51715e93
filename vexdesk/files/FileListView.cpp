/*
 * Joins a folder tree and a file list in one window and carries out the commands that open, solve,
 * export and delete models. A folder selected in the tree becomes the folder of the list, and
 * commands of the two panes go through OnListCommand and OnTreeCommand. The list commands turn the
 * selected row into a path without extension and add the extension they need. The document holds
 * no content: its name decides the root folders, the columns and the context menu. NotifyFileLists
 * brings the new parse of an open document to the matching window.
 */
#include "vexdesk/files/FileListView.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/Dialog.h"
#include "platform/CmdUI.h"
#include "platform/DocTemplate.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/files/core/ListExport.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/TreeFunctions.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>

namespace vexdesk::files {

namespace {

struct MenuEntry {
    int command;
    // The part before a tab is the menu text, the part behind it the shortcut; null for a
    // separator.
    const char* label;
};

// 0 stands for a separator.
const MenuEntry kProblemMenu[] = {
    {6060, "&Refresh\tF5"}, {6235, "&Delete\tDel"}, {0, nullptr},
    {6207, "&Problem Text"}, {6206, "&Diagram"}, {0, nullptr},
    {6208, "Result &Text"}, {6210, "Result &Plot"}, {0, nullptr},
    {6156, "Run &Analysis"}, {6157, "Run Analysis && &Plot"}, {0, nullptr},
    {6071, "&Load layout\tCtrl+DblClick"}, {6082, "&Save layout"}, {0, nullptr},
    {6027, "View document in PostScript"}, {6025, "View document in HTML"}, {0, nullptr},
    {6064, "Sort by &Name"}, {6066, "Sort by &Title"}, {6065, "Sort by &Size"},
    {6063, "Sort by &Date of last modification"}, {0, nullptr},
    {6056, "Export to HTML"},
};
// The ids shared with the problem menu, such as 6060 and 6206, keep the handlers the constructor
// registers for that menu first.
const MenuEntry kSubmodelMenu[] = {
    {6060, "&Refresh\tF5"}, {6235, "&Delete folder\tDel"}, {0, nullptr},
    {6059, "&Open Submodel Text\tDblClick"}, {6206, "&Diagram"}, {0, nullptr},
    {6027, "View document in PostScript"}, {6025, "View document in HTML"}, {0, nullptr},
    {6057, "Sort by &Name"}, {6067, "Sort by &Title"}, {6062, "Sort by &Size"},
    {6053, "Sort by &Date of last modification"}, {0, nullptr},
    {6056, "Export to HTML"},
};
// 6060 stands in the list menus too; the constructor registers the other four ids for
// OnTreeCommand.
const MenuEntry kTreeMenu[] = {
    {6060, "&Refresh\tF5"}, {0, nullptr}, {6058, "&Create new folder\tIns"}, {6061, "&Rename folder\tF2"},
    {6055, "&Explore folder"}, {0, nullptr}, {6054, "&Delete folder\tDel"},
};

// Sort commands of both lists and the column they sort.
struct SortCommand {
    int command;
    // A column id as SortByColumn takes it, not a position on the screen.
    int column;
};
// Each column appears twice, once for the menu of either list: 6064 and 6057 both sort by
// column::Text.
const SortCommand kSortCommands[] = {{6064, column::Text}, {6066, column::Title},    {6065, column::Size},
                                     {6063, column::Modified}, {6057, column::Text}, {6067, column::Title},
                                     {6062, column::Size},     {6053, column::Modified}};

// The help topic of the file-list windows.
constexpr unsigned int FolderListHelpTopic = 1114;

// Commands that work on the selected row.
const int kRowCommands[] = {6207, 6059, 6206, 6208, 6210, 6156, 6157, 6071, 6082, 6027, 6025, 6235};


}  // namespace

// ---- CFileListDoc --------------------------------------------------------------

bool CFileListDoc::OnOpenDocument(const std::string& name)
{
    // Any name other than ListOfSubmodels makes a problem list.
    m_submodelList = name == ListOfSubmodels;
    return true;
}

// A problem list has the data folder as its one root; a submodel list has one root for each model
// folder, possibly none.
int CFileListDoc::GetRootCount() const
{
    return m_submodelList ? static_cast<int>(GetFileListServices().GetModelFolders().size()) : 1;
}

std::string CFileListDoc::GetRootFolder(int i) const
{
    if (!m_submodelList)
        return GetFileListServices().GetDataFolder();
    // The folders are fetched again on each call, so an index holds only while the service's list
    // stays the same. An index outside it gives an empty string.
    const std::vector<std::string> folders = GetFileListServices().GetModelFolders();
    return i >= 0 && i < static_cast<int>(folders.size()) ? folders[static_cast<std::size_t>(i)] : std::string();
}

// ---- CFileListView -------------------------------------------------------------

CFileListView::CFileListView()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new CFolderTreePane(m_splitter);
    m_list = new CFileListPane(m_splitter);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_list);
    m_splitter->setSizes({200, 600});
    // Extra width goes to the list when the window grows, while the tree keeps its width.
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter);
    // Focus given to the view goes on to the list.
    setFocusProxy(m_list);

    // The panes report to the view through these callbacks. They capture this, so they may run
    // only while the view lives.
    m_tree->onFolderSelected = [this](const std::string& folder) { m_list->SetFolder(folder); };
    m_tree->onCommand = [this](int command) { OnTreeCommand(command); };
    m_tree->onContextMenu = [this](const QPoint& global) { ShowTreeMenu(global); };
    m_list->onCommand = [this](int command) { OnListCommand(command); };
    m_list->onDoubleClick = [this](int column, bool control) { OnDoubleClick(column, control); };
    m_list->onContextMenu = [this](const QPoint& global) { ShowListMenu(global); };

    // Each command gets a handler and an update rule. Those in kRowCommands are enabled when
    // BasePath finds a selected row; the others, such as refresh and sorting, stay enabled.
    for (const MenuEntry& entry : kProblemMenu)
        if (entry.command) {
            OnCommand(entry.command, [this, id = entry.command] { OnListCommand(id); });
            platform::CCommandTarget::OnUpdate(entry.command, [this, id = entry.command](platform::CmdUI& ui) {
                bool enabled = true;
                for (int row : kRowCommands)
                    if (row == id)
                        enabled = !BasePath().empty();
                // Both solver commands are also disabled while a solver runs, even with a row
                // selected.
                if (id == 6156 || id == 6157)
                    enabled = enabled && !GetTextServices().IsSolverRunning();
                ui.Enable(enabled);
            });
        }
    // Ids registered by the first loop are skipped, so their update rules stay in force. That
    // leaves 6059, which needs a selected row, and the four sort ids, which do not.
    for (const MenuEntry& entry : kSubmodelMenu)
        if (entry.command && !HasCommandHandler(entry.command)) {
            OnCommand(entry.command, [this, id = entry.command] { OnListCommand(id); });
            platform::CCommandTarget::OnUpdate(entry.command, [this](platform::CmdUI& ui) { ui.Enable(!BasePath().empty() || ui.Id() == 6057 ||
                                                                            ui.Id() == 6067 || ui.Id() == 6062 ||
                                                                            ui.Id() == 6053); });
        }
    // F1 and the Help command of either pane: the page of the folder lists.
    for (const int command : {platform::cmd::Help, platform::IDHELP})
        OnCommand(command, [] { platform::ShowHelp({platform::HelpRequest::Kind::Topic, FolderListHelpTopic}); });
    // 6060 is left out because the first loop has given it a handler, and OnListCommand refreshes
    // the tree as well.
    for (const int command : {6058, 6061, 6055, 6054}) {
        OnCommand(command, [this, command] { OnTreeCommand(command); });
        platform::CCommandTarget::OnUpdate(command, [this](platform::CmdUI& ui) { ui.Enable(m_tree->currentItem() != nullptr); });
    }
}

// The panes still exist here: as child widgets they are deleted by the base class after this body.
// Closing the window may have to wait for the file being read.
CFileListView::~CFileListView()
{
    // No worker outlives the records it reads.
    m_list->StopScan();
}

void CFileListView::OnInitialUpdate()
{
    platform::CView::OnInitialUpdate();
    // The columns depend on the kind of list, which is known from the document; without a document
    // IsSubmodelList answers false. They have to be there before a folder is listed, since texts
    // for missing columns are skipped.
    m_list->SetUpColumns(IsSubmodelList());
}

void CFileListView::OnUpdate(platform::CViewBase* sender, long hint, void* hintObject)
{
    platform::CView::OnUpdate(sender, hint, hintObject);
}

bool CFileListView::IsSubmodelList() const
{
    const auto* document = dynamic_cast<const CFileListDoc*>(GetDocument());
    return document && document->IsSubmodelList();
}

void CFileListView::FillFolderTree()
{
    const auto* document = dynamic_cast<const CFileListDoc*>(GetDocument());
    std::vector<std::string> roots;
    // Without a document the loop ends at once and the tree is filled with no roots.
    for (int i = 0; document && i < document->GetRootCount(); ++i)
        roots.push_back(document->GetRootFolder(i));
    m_tree->Fill(roots);
}

bool CFileListView::OpenFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_tree->topLevelItem(i);
        const std::string rootFolder = CFolderTreePane::FolderOf(root);
        // The added slash keeps similar names apart: with the root /data, the folder /data/rc
        // matches and /data2 does not.
        if (folder != rootFolder && !utils::StartsWith(folder, rootFolder + "/"))
            continue;
        // The part below the root becomes a tree path with backslashes: /data/rc/low under /data
        // gives \rc\low, which is appended to the text of the root item. For the root itself this
        // part is empty.
        std::string rest = folder.substr(rootFolder.size());
        std::replace(rest.begin(), rest.end(), '/', '\\');
        return ui::OpenTreeItemByPath(*m_tree, root, root->text(0).toStdString() + rest, true);
    }
    return false;
}

// The row commands start from this path. The tree's selection is only tested; the folder part
// comes from the list, so /data/rc and a row "amp" give /data/rc/amp.
std::string CFileListView::BasePath() const
{
    const int row = m_list->SelectedRow();
    const std::string folder = m_tree->SelectedFolder();
    if (row < 0 || folder.empty())
        return {};
    return m_list->Folder() + "/" + m_list->GetItemText(row, m_list->ColumnIndex(column::Text));
}

// The extension includes its dot. The selection is read again here, and without one nothing is
// opened.
void CFileListView::ShowBase(int templateIndex, const char* extension)
{
    const std::string base = BasePath();
    if (!base.empty())
        GetTextServices().ShowDocument(templateIndex, base + extension);
}

// Works in two stages: sorting, refresh and export need no row and are handled first, and the
// remaining commands are dropped when no row is selected. A new command that works without a row
// belongs in the first stage.
void CFileListView::OnListCommand(int command)
{
    for (const SortCommand& sort : kSortCommands)
        if (sort.command == command) {
            m_list->SortByColumn(sort.column);
            return;
        }
    const std::string base = BasePath();
    switch (command) {
    case 6060:
        m_list->RequestRefresh();
        m_tree->RefreshTree();
        return;
    case 6056: ExportToHtml(); return;
    default: break;
    }
    if (base.empty())
        return;
    // The base path is not empty from here on, so an extension can be added directly. The same .o
    // file serves the result text and the plot.
    switch (command) {
    case 6207: ShowBase(doctemplate::Problem, ".prb"); break;
    case 6059: ShowBase(doctemplate::Submodel, ".mod"); break;
    case 6206: ShowBase(doctemplate::Diagram, ".dia"); break;
    case 6208: ShowBase(doctemplate::ResultText, ".o"); break;
    case 6210: ShowBase(doctemplate::Plot, ".o"); break;
    case 6156: GetTextServices().RunSolver(base + ".prb", 0); break;
    case 6157: GetTextServices().RunSolver(base + ".prb", textrun::ShowPlot); break;
    case 6071: GetTextServices().RestoreLayoutFile(base + ".lay"); break;
    case 6082: GetFileListServices().SaveLayoutFile(base + ".lay"); break;
    case 6027: GetFileListServices().OpenWithViewer("ps", base + ".ps"); break;
    // The HTML document lies in a folder named after the model: for /data/rc/amp it is
    // /data/rc/amp/index.html.
    case 6025:
        GetFileListServices().OpenWithViewer("html", utils::GetFolder(base) + "/" + utils::GetBaseName(base) +
                                                         "/index.html");
        break;
    case 6235: DeleteModelFiles(); break;
    default: break;
    }
}

void CFileListView::OnTreeCommand(int command)
{
    switch (command) {
    case 6058: m_tree->CreateFolder(); break;
    case 6061: m_tree->RenameFolder(); break;
    case 6055: m_tree->ExploreFolder(); break;
    case 6054: m_tree->DeleteFolder(); break;
    // Both panes are refreshed, as for the same command in OnListCommand.
    case 6060:
        m_tree->RefreshTree();
        m_list->RequestRefresh();
        break;
    default: break;
    }
}

void CFileListView::OnDoubleClick(int column, bool control)
{
    // The click reports a position on the screen, which has to become a column id before it can be
    // compared.
    const int id = m_list->ColumnId(column);
    // The submodel list ignores the control key: the Diagram column opens the diagram, and a click
    // elsewhere in the row opens the text.
    if (IsSubmodelList()) {
        OnListCommand(id == column::Diagram ? 6206 : 6059);
        return;
    }
    // The control key wins over the column, so a control double click on the Diagram column
    // restores the layout too.
    if (control)
        OnListCommand(6071);
    else if (id == column::Diagram)
        OnListCommand(6206);
    else if (id == column::Animation)
        Animate();
    else
        OnListCommand(6207);
}

void CFileListView::Animate()
{
    // The selected row is needed for all three files: .o decides whether to solve, .prb is what
    // gets solved and .anim goes to the tool.
    const std::string base = BasePath();
    if (base.empty())
        return;
    // The animation reads the listing: a problem never solved is solved
    // first, to the end.
    if (!utils::FileExists(base + ".o"))
        GetTextServices().RunSolver(base + ".prb", textrun::Synchronous);
    GetTextServices().RunJavaTool("kbtAnim.jar", {base + ".anim"});
}

void CFileListView::ExportToHtml()
{
    // The rows are taken from the control and not from the records, so the page follows the sort
    // order and the texts on the screen.
    std::vector<ExportRow> rows;
    const int count = m_list->GetItemCount();
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        ExportRow exported;
        exported.image = m_list->GetItemImage(row);
        // The cells are stored by column id and read through ColumnIndex, so the order of the
        // columns on the screen does not matter.
        for (int id = 0; id < 6; ++id)
            exported.cells[static_cast<std::size_t>(id)] = m_list->GetItemText(row, m_list->ColumnIndex(id));
        rows.push_back(std::move(exported));
    }
    std::string error;
    // An empty path means the page could not be written, and error then holds the reason.
    const std::string path = WriteListHtml(GetFileListServices().GetPrivateFolder(), rows, error);
    if (path.empty()) {
        utils::ShowMessage(error, utils::MessageStyle::IconError);
        return;
    }
    GetFileListServices().OpenWithViewer("html", path);
}

// Deletes more than the listed file: ModelFiles collects the files named after the model, for
// "amp" for example amp.prb, amp.dia and amp.o. Nothing is touched before the user answers Yes.
void CFileListView::DeleteModelFiles()
{
    const std::string base = BasePath();
    if (base.empty())
        return;
    const std::string folder = utils::GetFolder(base);
    const std::vector<std::string> files = ModelFiles(folder, utils::GetBaseName(base, true));
    if (files.empty())
        return;
    if (utils::ShowMessage(DeleteQuestion(folder, files), utils::MessageStyle::YesNo) != utils::MessageResult::Yes)
        return;
    // A failure leaves the files not reached yet and reaches the command loop.
    for (const std::string& name : files)
        utils::DeleteFileOrThrow(folder + "/" + name);
    m_list->RequestRefresh();
    m_tree->RefreshTree();
}

void CFileListView::OnDocumentInfoChanged(const Info& summary)
{
    m_list->OnDocumentInfoChanged(summary);
}

void CFileListView::ShowListMenu(const QPoint& global)
{
    QMenu menu(this);
    for (const MenuEntry& entry : IsSubmodelList() ? std::span<const MenuEntry>(kSubmodelMenu)
                                                   : std::span<const MenuEntry>(kProblemMenu)) {
        if (!entry.command) {
            menu.addSeparator();
            continue;
        }
        QString label = QString::fromUtf8(entry.label);
        // "&Refresh\tF5" is split at the tab into the text "&Refresh" and the shortcut F5; a label
        // without a tab gets no shortcut.
        const int tab = label.indexOf('\t');
        QAction* action = menu.addAction(tab < 0 ? label : label.left(tab));
        if (tab >= 0)
            action->setShortcut(QKeySequence(label.mid(tab + 1)));
        // Asks the update handlers set in the constructor, so the rule for enabling a command
        // stands in one place.
        platform::CmdUI ui(entry.command);
        UpdateCommand(ui);
        action->setEnabled(ui.IsEnabled());
        connect(action, &QAction::triggered, this, [this, id = entry.command] { OnListCommand(id); });
    }
    // Returns when the menu has closed, so the menu can be a local object.
    menu.exec(global);
}

void CFileListView::ShowTreeMenu(const QPoint& global)
{
    QMenu menu(this);
    for (const MenuEntry& entry : kTreeMenu) {
        if (!entry.command) {
            menu.addSeparator();
            continue;
        }
        const QString label = QString::fromUtf8(entry.label);
        const int tab = label.indexOf('\t');
        QAction* action = menu.addAction(label.left(tab));
        action->setShortcut(QKeySequence(label.mid(tab + 1)));
        // Refresh works without a current folder; the other entries act on one.
        action->setEnabled(entry.command == 6060 || m_tree->currentItem());
        connect(action, &QAction::triggered, this, [this, id = entry.command] { OnTreeCommand(id); });
    }
    menu.exec(global);
}

// The list's name is kept as the path name of its document, so the document type and this name
// together identify the window. The result is null as well when there is no application object.
CFileListView* FindFileListView(const std::string& name)
{
    platform::CApplication* application = platform::CApplication::Instance();
    if (!application)
        return nullptr;
    for (const auto& docTemplate : application->DocManager().Templates())
        for (platform::CDocument* document : docTemplate->GetDocuments())
            if (dynamic_cast<CFileListDoc*>(document) && document->GetPathName() == name)
                for (platform::CViewBase* view : document->GetViews())
                    if (auto* list = dynamic_cast<CFileListView*>(view))
                        return list;
    return nullptr;
}

void NotifyFileLists(const Info& summary)
{
    // An extension other than "mod" leads to the problem list, where a summary from another folder
    // or with an unlisted title is dropped. Nothing happens when the window is not open.
    const std::string extension = utils::GetExtension(summary.path);
    if (CFileListView* view = FindFileListView(extension == "mod" ? ListOfSubmodels : ListOfProblems))
        view->OnDocumentInfoChanged(summary);
}

}  // namespace vexdesk::files
