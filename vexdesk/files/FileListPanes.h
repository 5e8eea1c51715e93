#pragma once

#include "vexdesk/files/core/FileListBase.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// The two panes of a file-list window: the folder tree on the left, the
// list of the selected folder's files on the right.

namespace vexdesk {
class CInfoCaches;
}

namespace vexdesk::files {

// Rows of cell texts with an image and the record index as item data.
class CFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        std::vector<QString> cells;
        std::size_t data = 0;
        int image = 0;
    };

    explicit CFileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void AddColumn(const QString& header);
    // While held, changes are announced once, as a reset, at the end.
    void Hold(bool hold);
    void Clear();
    int Insert(int index, const QString& text);
    void SetText(int row, int column, const QString& text);
    void SetData(int row, std::size_t data);
    void SetImage(int row, int image);
    void Remove(int row);
    void Sort(const std::function<bool(std::size_t, std::size_t)>& less);
    int Find(std::size_t data);
    const Row& At(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    static QIcon Image(int image);

private:
    void Changed(int row, int column);

    std::vector<QString> m_headers;
    std::vector<Row> m_rows;
    std::vector<int> m_rowOf;
    bool m_rowOfValid = false;
    bool m_held = false;
};

// Reads files for a list's worker through the parser services; posts to the
// list's pane.
class CParsingHost : public IFileListHost {
public:
    explicit CParsingHost(QObject* receiver);
    bool ReadFileInfo(const Info& record, bool checkDiagram, ReadResult& result) override;
    void Post(std::function<void()> call) override;
    int BeginProgress(const std::string& text, std::atomic<bool>* cancel) override;
    void SetProgressPos(int key, int percent) override;
    void EndProgress(int key) override;
    void PrepareScan() override;
    void BeginScanThread() override;
    void EndScanThread() override;

private:
    QObject* m_receiver;
    CInfoCaches* m_caches;
    // The open editors' texts as the scan began; they replace their files.
    std::shared_ptr<const std::unordered_map<std::string, std::string>> m_openTexts;
};

class CFileListPane : public QTreeView, public CFileListBase {
    Q_OBJECT
public:
    explicit CFileListPane(QWidget* parent = nullptr);
    ~CFileListPane() override;

    // The columns of a problem or submodel list.
    void SetUpColumns(bool submodelList);
    // Shares the pane's width out among the columns, once: from the first
    // time it is shown with a width, unless widths were given before.
    void FitColumns();
    void KeepColumnWidths() noexcept { m_widthsGiven = true; }

    void DeleteAllItems() override;
    void SetRedraw(bool redraw) override;
    void Invalidate() override;
    int InsertItem(int index, const std::string& text) override;
    void SetItemText(int row, int columnIndex, const std::string& text) override;
    void SetItemData(int row, std::size_t data) override;
    void SortItems(const std::function<bool(std::size_t, std::size_t)>& less) override;
    int FindItem(std::size_t data) override;
    int GetItemImage(int row) override;
    void SetItemImage(int row, int image) override;
    int GetItemCount() override;
    std::string GetItemText(int row, int columnIndex) override;
    void DeleteItem(int row) override;
    void* GetWindowHandle() override { return this; }

    // The selected row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int row);
    CFileListModel& Model() noexcept { return m_model; }

    // Set by the window: a double click, Enter/Ctrl+Enter/F5/Del, the
    // context menu at a global point.
    std::function<void(int column, bool control)> onDoubleClick;
    std::function<void(int command)> onCommand;
    std::function<void(const QPoint& global)> onContextMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string SelectedTitle() const;
    void Reselect(const std::string& title);

    CFileListModel m_model;
    CParsingHost m_host;
    std::string m_heldSelection;
    int m_holdDepth = 0;
    bool m_widthsGiven = false;
};

class CFolderTreePane : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFolderTreePane(QWidget* parent = nullptr);

    // One top-level item per root folder; the first becomes selected.
    void Fill(const std::vector<std::string>& roots);
    void RefreshTree();
    // The folder of the selected item; empty when none.
    std::string SelectedFolder() const;
    static std::string FolderOf(const QTreeWidgetItem* item);

    void CreateFolder();
    void RenameFolder();
    void DeleteFolder();
    void ExploreFolder();

    // While non-zero the list is not told of selection changes.
    int selectionHold = 0;
    std::function<void(const std::string& folder)> onFolderSelected;
    std::function<void(int command)> onCommand;
    std::function<void(const QPoint& global)> onContextMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);

    std::vector<std::string> m_roots;
    bool m_renaming = false;
};

}  // namespace vexdesk::files
