#pragma once

#include "diagram/DrawingContext.h"
#include "platform/View.h"
#include "platform/gdc/GdcTypes.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "vexdesk/diagram/DiagramClipboard.h"
#include "vexdesk/diagram/DiagramEditModes.h"
#include "vexdesk/diagram/DiagramSelectHandler.h"
#include "vexdesk/ui/ScrollBarPair.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QMenu;

namespace gdc {
class CGDC;
}

namespace vexdesk {

class CDiagramDoc;
class CDiagramTextCommands;
class IDiagramCommandFacts;

// What the diagram window reaches in the application: the face and point
// size of the diagram font of a style section (4 the screen, 6 printing).
// The shell installs its own; without one diagrams use 8-point Arial.
class IDiagramViewServices {
public:
    virtual ~IDiagramViewServices() = default;
    virtual std::string StyleFontFace(int /*section*/) { return {}; }
    virtual int StyleFontSize(int /*section*/) { return 0; }
    // Makes the symbol of that name current in a library window's view.
    virtual void SelectLibrarySymbol(platform::CViewBase& /*view*/, const std::string& /*symbol*/) {}
};

// Told after a refresh of the libraries removed parts, with their names.
inline constexpr const char* DiagramRemovedPartsMessage =
    "These parts were removed because their symbols are no longer in their libraries: {}\n"
    "Undo brings them back.";

// Returns the previous services; null restores the default.
IDiagramViewServices* SetDiagramViewServices(IDiagramViewServices* services);
IDiagramViewServices& GetDiagramViewServices();

inline constexpr int DiagramScreenStyleSection = 4;
inline constexpr int DiagramPrintStyleSection = 6;
inline constexpr int DiagramExportStyleSection = 7;

// The submodel a part's context menu was opened for.
struct DiagramMenuSubmodel {
    std::string name;
    std::string path;
    // Where its header starts in its text.
    std::int64_t headerOffset = 0;
    // A local submodel's definition in its owner's text; -1 otherwise.
    int range[4] = {-1, -1, -1, -1};
};

// The one window of a diagram document: the visible part of the current
// undo state's diagram from a cached picture, which only an edit, a scroll,
// a zoom or a resize drops; a paint copies it and draws the drawing mode's
// preview on top. Mouse and keys go to the drawing modes; the window also
// carries undo, redo, zoom and printing.
class CDiagramView : public platform::CView, public IDiagramEditHost {
    Q_OBJECT
public:
    static constexpr int ZoomInCommand = 6213;
    static constexpr int ZoomOutCommand = 6214;

    explicit CDiagramView(CDiagramDoc& document);
    ~CDiagramView() override;

    CDiagramDoc& GetDiagramDoc() const { return m_document; }
    CDiagramEditModes& Modes() { return *m_modes; }
    const CDiagramEditModes& Modes() const { return *m_modes; }
    CDiagramSelectHandler& Selector() { return *m_select; }

    void SetZoomLevel(int level);
    // The Zoom In and Zoom Out commands: the diagram point in the middle of
    // the window stays there.
    void ZoomKeepingMiddle(int level);
    int GetZoomLevel() const { return m_level; }
    QPoint ScrollPosition() const;
    // Kept within the scroll area.
    void SetScrollPosition(QPoint position);
    // The same, taken again after each resize until the window has been
    // painted, so that a restored window keeps it when its size arrives late.
    void RestoreScrollPosition(QPoint position);
    // The progress (may be empty) follows the measuring of a large diagram
    // and can stop it (diagram::read_cancelled; the sizes then stay).
    void UpdateScrollSizes(const diagram::ReadProgress& progress = {});
    // The diagram's device rectangle with a 6-unit border, scroll-independent.
    gdc::Rect GetDiagramExtent() const;
    // Builds the cached picture of the visible area now.
    void RenderDiagram();
    bool HasCachedPicture() const { return m_pictureValid; }
    // While set, invalidation does nothing and presses are ignored.
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    // Set while a dialog or a command on the related text runs: its focus
    // changes start no update from the text.
    bool IsModal() const { return m_modal; }
    void SetModal(bool modal) { m_modal = modal; }
    // The commands on the related text; the run file goes with the view.
    CDiagramTextCommands& TextCommands() { return *m_text; }

    // Tests put the pointer here instead of the screen's (client points);
    // none gives the real pointer back.
    void SetFakeCursor(std::optional<QPoint> client) { m_fakeCursor = client; }

    // The command map's handlers.
    void RunModeCommand(int id);
    // The Part command: shows or hides the Place Part window; shown, it
    // offers its chosen symbol again in ModePart.
    void PlacePart();
    void UndoEdit();
    void RedoEdit();
    void DeleteSelection();
    // The parts take their symbols again from the libraries; those whose
    // symbol has gone are removed and named in a message. One undo step.
    void RefreshLibraries();
    void ToggleSubmodelFlag();
    // Result text and plot, layout, the document's PDF and HTML.
    void ShowCompanion(int id);
    // The context menu's commands for its part.
    void RunContextCommand(int id);
    void OnFilePrint();
    void OnFilePrintPreview();

    // Clipboard: the selection's lines under the diagram format, with a
    // picture of it for other programs (not on Cut).
    bool IsDiagramFormatAvailable() const;
    std::string GetSelectionText() const;
    void CopySelectionText();
    void CopyAsBitmap();
    // The selection's picture as Copy puts it on the clipboard.
    QImage GetSelectionImage() const;
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    // Asks for the file (and before replacing one), then writes it.
    void ExportPostScript();
    // Throws std::runtime_error naming the file when it cannot be written.
    void WriteEps(const std::string& path, const diagram::CDDiagram& diagram) const;
    // A diagram's device extent at the window's zoom.
    gdc::Rect GetDiagramExtent(const diagram::CDDiagram& diagram, const diagram::ReadProgress& progress = {}) const;

    // The context menu of the part at the device point, if there is one;
    // null otherwise. The caller runs it.
    std::unique_ptr<QMenu> BuildContextMenu(diagram::Point device);
    // Builds and runs it at the global point.
    void ShowContextMenu(diagram::Point device, QPoint global);
    const DiagramMenuSubmodel& GetMenuSubmodel() const { return m_menuSubmodel; }
    const IDiagramCommandFacts& GetCommandFacts() const { return *m_facts; }
    // The cursor pane's text for the last snapped point.
    std::string GetCursorPaneText() const;

    // The pages the printer's page takes; 0 when there is nothing to print.
    int PageCount(QPrinter& printer) override;
    void OnPrint(QPainter& painter, QPrinter& printer, int page) override;
    // All pages onto the printer; false, after saying so, when the diagram
    // has nothing to print.
    bool PrintDiagram(QPrinter& printer);

    void OnInitialUpdate() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;
    using platform::CCommandTarget::OnUpdate;
    void OnActivateView(bool active) override;
    int ViewKind() const override { return 5; }

    // IDiagramEditHost
    const diagram::CDContext& GetContext() const override { return m_context; }
    // Drops the picture and repaints, unless suspended.
    void InvalidateDiagram() override;
    void InvalidatePreview() override;
    bool IsSuspended() const override { return m_suspended; }
    diagram::Point GetScrollPosition() const override;
    diagram::Size GetClientSize() const override;
    diagram::Size GetTotalScrollSize() const override { return m_total; }
    void ScrollBy(int dx, int dy) override;
    // The pointer: the screen's, or the fake one of a test.
    bool IsCursorInClient() const override;
    diagram::Point GetCursorClientPoint() const override;
    void SetCursorClientPoint(diagram::Point client) override;
    void SetCursorShape(EditCursor shape) override;
    void TakeFocus() override;
    void HideTooltip() override;
    bool IsCtrlDown() const override { return m_ctrlDown; }
    void CaptureMouse(bool capture) override;
    void MeasureWith(const std::function<void(gdc::CGDC&)>& use) const override;
    // Queued: a double click that opened a modal dialog inside its own
    // handling would hold the input behind it.
    void EditSelectedObject(int page) override;

protected:
    // One copy of the picture, then the preview and the rubber band.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The buttons and moves reach the drawing modes at device points; Alt
    // is the no-stretch flag.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The modes' keys and characters, the keypad's zoom, undo and redo.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The part's context menu opens from the right button's release.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tooltips: the modes' texts.
    bool event(QEvent* event) override;
    // A text changed meanwhile updates the diagram.
    void focusInEvent(QFocusEvent* event) override;

private:
    QRect ClientRect() const;
    void DropCachedPicture();
    // The diagram font of the style section at the context's scale, on the
    // device.
    gdc::Font DiagramFont(const gdc::CGDC& g, int section, double scale) const;
    diagram::Point DevicePoint(const QPointF& client) const;
    // The cursor's place in the frame's status pane.
    void ShowCursorPane();
    // Queues the context menu unless the press cancelled a drawing mode.
    void OnRightRelease(diagram::Point device, QPoint global);
    // Every row of the command map as a handler and an update rule.
    void RegisterCommands();
    // The font of a style section, the default where the style has none.
    DiagramFontChoice StyleFont(int section) const;
    // Tells the user when there is nothing to print; false then.
    bool CheckSomethingToPrint(QPrinter& printer);

    CDiagramDoc& m_document;
    std::unique_ptr<CDiagramEditModes> m_modes;
    // Installed on the modes, so destroyed before them.
    std::unique_ptr<CDiagramSelectHandler> m_select;
    diagram::CDContext m_context;
    int m_level = 0;
    // The picture's memory stays for the next render of the same size.
    QImage m_picture;
    bool m_pictureValid = false;
    // The diagram texts' extents, which every render asks for again.
    mutable gdc::CTextExtentCache m_extents;
    ui::CScrollBarPair m_bars;
    diagram::Size m_total{1, 1};
    bool m_suspended = false;
    bool m_modal = false;
    std::unique_ptr<CDiagramTextCommands> m_text;
    std::optional<QPoint> m_fakeCursor;
    // Ctrl with the mouse or key event being handled.
    bool m_ctrlDown = false;
    std::optional<QPoint> m_restoredScroll;
    std::unique_ptr<IDiagramCommandFacts> m_facts;
    // What the last context menu was opened for.
    DiagramMenuSubmodel m_menuSubmodel;
    std::string m_menuLibrary;
    std::string m_menuSymbol;
};

}  // namespace vexdesk
