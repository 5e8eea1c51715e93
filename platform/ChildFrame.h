#pragma once

#include "platform/CommandTarget.h"

#include <QMdiSubWindow>

class QSplitter;

namespace platform {

class CDocument;
class CMultiDocTemplate;
class CView;

// A document window: views of one document in a splitter of up to two rows
// and two columns. Closing the last window of a modified document asks to
// save it first.
class CMDIChildFrame : public QMdiSubWindow, public CCommandTarget {
    Q_OBJECT
public:
    CMDIChildFrame(CMultiDocTemplate& docTemplate, CDocument& document);
    ~CMDIChildFrame() override;

    CDocument* GetDocument() const noexcept { return m_document; }
    CMultiDocTemplate& GetTemplate() const noexcept { return m_template; }

    CView* GetActiveView() const;
    void SetActiveView(CView* view);

    // Rows and columns 1 or 2; panes that go away lose their views, new
    // panes get new views on the same document.
    void SetSplit(int rows, int columns);
    int Rows() const noexcept { return m_rows; }
    int Columns() const noexcept { return m_columns; }
    CView* Pane(int row, int column) const;
    // The splitter of the panes of a row (0 or 1).
    QSplitter* ColumnSplitter(int row) const { return m_columnSplitters[row == 1 ? 1 : 0]; }
    // No pane is dragged smaller than this, in pixels each way.
    static constexpr int kMinimumPaneSize = 30;

    // The document's title, with ":n" when the document has several frames
    // and "*" while it is modified.
    void RefreshTitle();
    // Closes without the save question (the document is going away).
    void CloseWithoutAsking();
    // Where the window is when neither maximized nor minimized: the place it
    // returns to.
    QRect NormalGeometry() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DetachViews();

    CMultiDocTemplate& m_template;
    CDocument* m_document;
    QSplitter* m_rowSplitter;
    QSplitter* m_columnSplitters[2];
    CView* m_panes[2][2] = {};
    CView* m_activeView = nullptr;
    QRect m_normalGeometry;
    int m_rows = 1;
    int m_columns = 1;
    bool m_asking = true;
    bool m_detached = false;
};

}  // namespace platform
