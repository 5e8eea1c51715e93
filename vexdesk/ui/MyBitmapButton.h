#pragma once

#include <QPushButton>
#include <QSize>

#include <functional>

class QToolBar;

namespace vexdesk::ui {

// A push button that shows a picture of the program's dialog bitmaps.
class CMyBitmapButton : public QPushButton {
    Q_OBJECT
public:
    explicit CMyBitmapButton(QWidget* parent = nullptr);
    // The bitmap's first image replaces the one shown before.
    void SetBitmap(int bitmapId);
    int Bitmap() const noexcept { return m_bitmap; }

private:
    int m_bitmap = 0;
};

// A flat bar with tool tips in place of the placeholder (which is hidden):
// one button per image of the bitmap, commands firstCommand,
// firstCommand + 1 ..., each click handed to onCommand.
QToolBar* CreateToolbarInDialog(QWidget* dialog, int buttonCount, QWidget* placeholder, QSize buttonSize,
                                int bitmapId, int firstCommand, std::function<void(int command)> onCommand);

// A separator in front of the button at the index (after the last one when
// the index is past the end).
void InsertToolbarSeparator(QToolBar* bar, int index);

}  // namespace vexdesk::ui
