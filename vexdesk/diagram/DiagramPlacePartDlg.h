#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace diagram {
class CDSymbol;
}
namespace platform {
class CTestHook;
}

namespace vexdesk {

class CDiagramView;
struct LibraryTreeNode;

// The window's template and its two controls.
enum : int { IDD_DIAGRAM_PLACE_PART = 311, IDC_PLACE_PART_SYMBOLS = 1255, IDC_PLACE_PART_LIBRARIES = 1387 };
// Below the program's key: the tree's expanded branches, top item and selection.
inline constexpr const char* PlacePartLayoutSection = "Layout\\Dialogs\\PlacePart";

// Preview scale of the symbol list: a symbol unit is 0.075 pixels.
inline constexpr double PlacePartPreviewScale = 0.075;
// The size of a symbol's list item: the preview of its bounding rectangle
// (width, height in symbol units) with the name below; 10 by 10 without a
// symbol. Heights stay between 10 and 2000 pixels, so that a huge border can
// neither hide the other items nor overflow the list's geometry.
QSize PlacePartItemSize(const diagram::CDSymbol* symbol);

// The modeless tool window from which a symbol is picked for the active
// diagram: the libraries near the diagram and in the model folders on the
// left, the selected library's symbols, drawn small above their names, on
// the right. Choosing a symbol starts placing it in the target view. The main
// frame owns the one instance and hides it instead of closing it.
class CDiagramPlacePartDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDiagramPlacePartDlg(QWidget* parent = nullptr);
    // Saves the tree's branches once it has been built.
    ~CDiagramPlacePartDlg() override;

    // The target view (null: none, after a deactivation). Another view than
    // the one before the deactivation rebuilds the tree; the same one does not.
    void SetActiveView(CDiagramView* view);
    CDiagramView* GetActiveView() const;
    // Scans the folders again and brings the tree in line: items that stay
    // keep their expansion and selection. The top-level items are expanded;
    // the first build of the window's life restores the saved branches.
    // Without a library selected, the first one (below the selected folder
    // when there is one) is, and its symbols are listed.
    void RefreshTree();
    // How often the tree was built (tests, the benchmark).
    int RefreshCount() const { return m_refreshCount; }

    // The symbol of the list entry (-1: the selected one) with one reference
    // for the caller; null when there is none.
    diagram::CDSymbol* GetSymbol(int index) const;
    // The selected library item's file name without extension; empty when a
    // folder or nothing is selected.
    std::string GetLibraryName() const;
    // The folder path of the selection's top-level item; empty without one.
    std::string GetTopFolder() const;
    // The selected symbol starts placing in the target view; nothing without
    // a library, a symbol or a target.
    void PlaceSelectedSymbol();
    // Selects the first library item of that name (ignoring case), then its
    // entry of the symbol's name, or else of its shortcut, which places it as
    // a click does. False when the tree or the list does not have them.
    bool SelectSymbol(const std::string& library, const std::string& symbol);
    void SaveTreeState();

    QTreeWidget* Tree() const { return m_tree; }
    QListWidget* List() const { return m_list; }
    // The state hook's view: "shown", the selected tree path ("branch"), the
    // symbols listed ("symbols") and the chosen one ("chosen"), the tree's
    // "builds" so far, the screen rectangles of the window ("rect") and of
    // its target view ("viewRect", null without one).
    std::string StateJson() const;
    // Escape closes as the close button does.
    void reject() override;

signals:
    // The user closed the window: the frame toggles its wish to see it.
    void closeRequested();

protected:
    // R, X and Y typed in the lists turn and mirror the part being placed,
    // as in the diagram, instead of picking an entry by its first letter.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void SelectSomeLibrary();
    void OnTreeSelectionChanged();
    void MergeItems(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<LibraryTreeNode>>& nodes);

    QTreeWidget* m_tree;
    QListWidget* m_list;
    QPointer<CDiagramView> m_activeView;
    QPointer<CDiagramView> m_previousView;
    int m_refreshCount = 0;
    bool m_branchesLoaded = false;
};

// What the diagram view reaches of the main frame: its one Place Part window
// and the frame's wish to see it.
class IPlacePartHost {
public:
    virtual ~IPlacePartHost() = default;
    virtual CDiagramPlacePartDlg* GetPlacePartDlg() = 0;
    // Shows the window when hidden, hides it when shown; true when it is
    // wanted now.
    virtual bool TogglePlacePart() = 0;
};
// Returns the previous host; null: none (views then have no Place Part window).
IPlacePartHost* SetPlacePartHost(IPlacePartHost* host);
IPlacePartHost* GetPlacePartHost();

// Verb "place <library> <symbol>": selects the symbol in the Place Part
// window (and so starts placing it): "ok", "error no symbol <library>
// <symbol>", "error no place part window". State field "placePart": the
// window's StateJson (null without one).
void RegisterPlacePartTestVerbs(platform::CTestHook& hook, std::function<CDiagramPlacePartDlg*()> dialog);

}  // namespace vexdesk
