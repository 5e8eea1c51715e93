/*
 * Keeps a cell's edit box as wide as its text and reports what is typed to the control that owns
 * it. CTreeListEdit sorts each key first: navigation keys go to the owner, Enter and Esc end the
 * edit, and the rest pass through the base class, which resizes the box before QLineEdit handles
 * the key. The whole text is then committed, together with the ready flag.
 */
#include "vexdesk/ui/InPlaceEdit.h"

#include <QFontMetrics>
#include <QKeyEvent>

namespace vexdesk {

InPlaceFit FitInPlaceEditor(TlRect rect, int available, bool fixedSize, int textWidth, int textHeight,
                            bool wasClipped)
{
    InPlaceFit fit;
    fit.clipped = wasClipped;
    rect.right = rect.left + available;
    if (!fixedSize) {
        rect.right = rect.left + textWidth;
        rect.bottom = rect.top + textHeight + 2;
        // With left 10 and 100 available, a text of 130 would end at 140, so the box stops at 110
        // and is clipped. When the text shrinks to 80 the box ends at 90 and rescroll is set.
        if (rect.left + available < rect.right) {
            rect.right = rect.left + available;
            fit.clipped = true;
        } else if (wasClipped) {
            fit.clipped = false;
            fit.rescroll = true;
        }
    }
    fit.rect = rect;
    return fit;
}

CInPlaceEdit::CInPlaceEdit(IInPlaceOwner* owner, QWidget* parent)
    : QLineEdit(parent)
    , m_owner(owner)
{
}

void CInPlaceEdit::AdjustSize()
{
    // TlRect edges on the right and bottom lie just outside, unlike QRect::right(), so they are
    // built from width and height.
    const QRect g = geometry();
    ResizeToFit({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
}

void CInPlaceEdit::ResizeToFit(TlRect rect)
{
    const QFontMetrics metrics(font());
    // The spare "WW" leaves room for the character about to be typed, as the size is taken before
    // the key is handled.
    const QString extent = text() + QStringLiteral("WW");
    const InPlaceFit fit = FitInPlaceEditor(rect, m_owner->EditorMaxWidth(), m_owner->EditorIsFixedSize(),
                                            metrics.horizontalAdvance(extent), metrics.height(), m_clipped);
    m_clipped = fit.clipped;
    if (fit.rescroll) {
        // The jump to the start and back scrolls the text into view. Ready is off meanwhile, and
        // its earlier value is restored, which may itself be false.
        const bool ready = m_ready;
        m_ready = false;
        setCursorPosition(0);
        setCursorPosition(static_cast<int>(text().size()));
        m_ready = ready;
    }
    setGeometry(fit.rect.left, fit.rect.top, fit.rect.Width(), fit.rect.Height());
    m_owner->EditorResized(fit.rect);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    // The size follows the text as it was before the key.
    AdjustSize();
    QLineEdit::keyPressEvent(event);
}

CTreeListEdit::CTreeListEdit(ITreeListEditOwner* owner, QWidget* parent)
    : CInPlaceEdit(owner, parent)
    , m_treeOwner(owner)
{
}

void CTreeListEdit::Commit()
{
    // The owner is called even when not ready, but only a ready editor counts as modified.
    if (m_ready)
        m_modified = true;
    m_treeOwner->EditorCommit(text().toStdString(), m_ready);
}

void CTreeListEdit::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    EditorKey key = EditorKey::Other;
    switch (event->key()) {
    case Qt::Key_PageUp: key = EditorKey::PageUp; break;
    case Qt::Key_PageDown: key = EditorKey::PageDown; break;
    case Qt::Key_Left:
        // Without Ctrl the key stays Other and moves the caret inside the text.
        if (ctrl)
            key = EditorKey::CtrlLeft;
        break;
    case Qt::Key_Right:
        if (ctrl)
            key = EditorKey::CtrlRight;
        break;
    case Qt::Key_Up: key = EditorKey::Up; break;
    case Qt::Key_Down: key = EditorKey::Down; break;
    case Qt::Key_Escape:
        // Each change was already committed as it was typed, so putting the old text back needs a
        // commit of its own.
        if (text() != m_startText) {
            setText(m_startText);
            Commit();
        }
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The cell's Enter and Esc end its edit; they would otherwise close
        // the dialog under it, Esc throwing away every other change made there.
        event->accept();
        m_treeOwner->EditorDone();
        return;
    default: break;
    }
    if (key != EditorKey::Other) {
        m_treeOwner->EditorNavigate(key);
        return;
    }
    CInPlaceEdit::keyPressEvent(event);
    Commit();
}

CInPlaceButton::CInPlaceButton(const std::string& caption, QWidget* parent)
    : QToolButton(parent)
{
    setText(caption.empty() ? QStringLiteral("...") : QString::fromStdString(caption));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace vexdesk
