#pragma once

#include <QLineEdit>

class CSystemInfo;
class QToolButton;

namespace platform {
class CDialogForm;
}

namespace vexdesk {

// The id of a drop-down edit's button: the edit's id + 0x4000.
inline constexpr int DropDownButtonIdOffset = 0x4000;

// An edit with a drop-down button at its right end that opens the identifier
// picker (IdentifierPicker.h) of its mode under it; Down or Page Down opens
// it too. The button is a child of the edit, so it is hidden and disabled
// with it. Every change of the text is announced by valuePicked, on which
// statement dialogs recompose their preview.
class CDropDownEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CDropDownEdit(QWidget* parent = nullptr);

    // Takes the place of the form's placeholder (its layout slot, tab order
    // and id); the picker offers the system's items of the mode that are
    // visible at the offset. False when the form has no such control.
    bool CreateFromPlaceholder(int placeholderId, platform::CDialogForm& form, CSystemInfo* system, int mode,
                               int offset);
    // The edit with its button over the rectangle (outside a layout).
    void MoveControl(int left, int top, int right, int bottom);
    // What the picker offers; the system is not owned.
    void SetPicker(CSystemInfo* system, int mode, int offset);
    CSystemInfo* System() const noexcept { return m_system; }
    int Mode() const noexcept { return m_mode; }
    int Offset() const noexcept { return m_offset; }
    QToolButton* Button() const noexcept { return m_button; }

    // Opens the picker (nothing without a system); true when an item was
    // picked into the edit.
    bool DropDown();

signals:
    void valuePicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_button;
    CSystemInfo* m_system = nullptr;
    int m_mode = 0;
    int m_offset = 0;
};

}  // namespace vexdesk
