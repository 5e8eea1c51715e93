#pragma once

#include "platform/Document.h"
#include "platform/View.h"

#include <string>
#include <vector>

class QSplitter;

// The "List of Problems" and "List of Submodels" windows: the folder tree of
// the list's root folders beside the files of the selected folder, with the
// commands that open, run, delete and export them.

namespace vexdesk::files {

class CFileListPane;
class CFolderTreePane;
struct Info;

// The two document names.
inline constexpr const char* ListOfProblems = "List of Problems";
inline constexpr const char* ListOfSubmodels = "List of Submodels";

// Opens no file: the name says which of the two lists it is.
class CFileListDoc : public platform::CDocument {
public:
    bool OnOpenDocument(const std::string& name) override;
    bool OnSaveDocument(const std::string&) override { return true; }
    bool IsSubmodelList() const noexcept { return m_submodelList; }
    int GetRootCount() const;
    std::string GetRootFolder(int i) const;

private:
    bool m_submodelList = false;
};

class CFileListView : public platform::CView {
    Q_OBJECT
public:
    CFileListView();
    ~CFileListView() override;

    int ViewKind() const override { return 7; }
    void OnInitialUpdate() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;

    // Rebuilds the tree from the document's roots; the first gets selected.
    void FillFolderTree();
    // Opens the branch of the folder and selects it; false when it is not
    // below a root.
    bool OpenFolder(const std::string& folder);
    bool IsSubmodelList() const;
    CFileListPane& List() noexcept { return *m_list; }
    CFolderTreePane& Tree() noexcept { return *m_tree; }
    QSplitter& Splitter() noexcept { return *m_splitter; }
    // The selected row's folder + "/" + file name without extension; empty
    // when no row or no folder is selected.
    std::string BasePath() const;
    // A document's new parse of an open file.
    void OnDocumentInfoChanged(const Info& summary);

    // The commands of the list and the tree.
    void OnListCommand(int command);
    void OnTreeCommand(int command);
    void ExportToHtml();
    void DeleteModelFiles();

private:
    void OnDoubleClick(int column, bool control);
    // The double click on the "Animation" column.
    void Animate();
    void ShowListMenu(const QPoint& global);
    void ShowTreeMenu(const QPoint& global);
    void ShowBase(int templateIndex, const char* extension);

    QSplitter* m_splitter;
    CFolderTreePane* m_tree;
    CFileListPane* m_list;
};

// The open file-list window of that name (ListOfProblems or ListOfSubmodels);
// null when none.
CFileListView* FindFileListView(const std::string& name);
// Every open file list hears of the parse: the problem list of a ".prb", the
// submodel list of a ".mod".
void NotifyFileLists(const Info& summary);

}  // namespace vexdesk::files
