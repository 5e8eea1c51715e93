/*
 * Implements a line edit whose button, Down key and Page Down key all lead to DropDown, which
 * opens the identifier picker. SetPicker stores what the picker offers and must have been given a
 * system before DropDown can do anything. Each change of the text, typed or picked, goes out as
 * valuePicked.
 */
#include "vexdesk/statements/DropDownEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include "platform/Dialog.h"
#include "vexdesk/statements/IdentifierPicker.h"

namespace vexdesk {

namespace {

constexpr int kButtonWidth = 17;

}  // namespace

CDropDownEdit::CDropDownEdit(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setArrowType(Qt::DownArrow);
    // A click on the button must not take the input focus away from the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    // Keeps the text from running under the button.
    setTextMargins(0, 0, kButtonWidth, 0);
    connect(m_button, &QToolButton::clicked, this, [this] { DropDown(); });
    connect(this, &QLineEdit::textChanged, this, [this] { emit valuePicked(); });
}

bool CDropDownEdit::CreateFromPlaceholder(int placeholderId, platform::CDialogForm& form, CSystemInfo* system,
                                          int mode, int offset)
{
    SetPicker(system, mode, offset);
    if (!form.ReplacePlaceholder(placeholderId, this))
        return false;
    // Placeholder 1000 gives the button id 1000 + 16384 = 17384.
    m_button->setProperty("dialogControlId", placeholderId + DropDownButtonIdOffset);
    return true;
}

void CDropDownEdit::SetPicker(CSystemInfo* system, int mode, int offset)
{
    m_system = system;
    m_mode = mode;
    m_offset = offset;
}

void CDropDownEdit::MoveControl(int left, int top, int right, int bottom)
{
    setGeometry(left, top, right - left, bottom - top);
}

bool CDropDownEdit::DropDown()
{
    if (!m_system || !isEnabled())
        return false;
    const bool picked = ShowIdentifierPicker(this, m_system, m_mode, window(), m_offset);
    // The focus comes back whether or not an item was picked.
    setFocus(Qt::PopupFocusReason);
    return picked;
}

void CDropDownEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown) {
        DropDown();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CDropDownEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // After the toolkit has placed the caret for the click.
    QTimer::singleShot(0, this, [this] {
        // The focus may have moved on before this queued call runs.
        if (hasFocus())
            selectAll();
    });
}

void CDropDownEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    m_button->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
}

}  // namespace vexdesk
