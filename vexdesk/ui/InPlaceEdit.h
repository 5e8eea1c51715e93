#pragma once

// In-place cell editors of the tree list: an edit box that grows with its
// text up to the width its owner allows, the tree list's own editor that
// stores every change into the cell and passes navigation keys on, and the
// cell button beside it.

#include "vexdesk/ui/TreeListModel.h"

#include <QLineEdit>
#include <QToolButton>

#include <string>

namespace vexdesk {

// The editor's new rectangle: a fixed editor spans the available width; a
// growing one follows its text (measured with "WW" after it) up to that
// width and is clipped there. rescroll: the text no longer overflows, so it
// is set again to scroll back to its start.
struct InPlaceFit {
    TlRect rect;
    bool clipped = false;
    bool rescroll = false;
};
InPlaceFit FitInPlaceEditor(TlRect rect, int available, bool fixedSize, int textWidth, int textHeight,
                            bool wasClipped);

// What an in-place editor asks of the control it lies on.
class IInPlaceOwner {
public:
    virtual ~IInPlaceOwner() = default;
    virtual int EditorMaxWidth() const = 0;
    virtual bool EditorIsFixedSize() const = 0;
    // The editor moved; the owner places its button at the right edge.
    virtual void EditorResized(const TlRect& rect) = 0;
};

class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    CInPlaceEdit(IInPlaceOwner* owner, QWidget* parent);

    virtual void AdjustSize();
    void ResizeToFit(TlRect rect);
    bool IsClipped() const { return m_clipped; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

    IInPlaceOwner* m_owner;
    bool m_clipped = false;
    bool m_modified = false;
    bool m_ready = true;
};

// The tree list's side of its editor.
class ITreeListEditOwner : public IInPlaceOwner {
public:
    // The text is to be stored into the cell (when ready).
    virtual void EditorCommit(const std::string& text, bool ready) = 0;
    // A navigation key; true when it was used up.
    virtual bool EditorNavigate(EditorKey key) = 0;
    // Enter or Esc ended the edit: the editor closes, the list keeps the focus.
    virtual void EditorDone() = 0;
};

class CTreeListEdit : public CInPlaceEdit {
    Q_OBJECT
public:
    CTreeListEdit(ITreeListEditOwner* owner, QWidget* parent);
    // Stores the text into the cell now (pickers that set the text call it).
    void Commit();
    // The cell's text when the edit began, which Esc puts back.
    void SetStartText(const QString& text) { m_startText = text; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ITreeListEditOwner* m_treeOwner;
    QString m_startText;
};

// The button at the editor's right edge; made once, then shown and hidden.
class CInPlaceButton : public QToolButton {
    Q_OBJECT
public:
    CInPlaceButton(const std::string& caption, QWidget* parent);
};

}  // namespace vexdesk
