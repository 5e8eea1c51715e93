/*
 * Fills a push button and a dialog tool bar with pictures taken from DialogBitmapImages.
 * CreateToolbarInDialog makes one action per picture, puts the bar in the place of a placeholder
 * widget and hands each triggered command to the callback. InsertToolbarSeparator counts over the
 * bar's actions as they are at that moment, so a separator put in earlier shifts the later indices
 * by one.
 */
#include "vexdesk/ui/MyBitmapButton.h"

#include "vexdesk/ui/SmallIcon.h"

#include <QAction>
#include <QLayout>
#include <QToolBar>

namespace vexdesk::ui {

CMyBitmapButton::CMyBitmapButton(QWidget* parent) : QPushButton(parent) {}

void CMyBitmapButton::SetBitmap(int bitmapId)
{
    const std::vector<QIcon> images = DialogBitmapImages(bitmapId);
    // An id without pictures is stored as 0, so Bitmap() gives back an id just when a picture was
    // found.
    m_bitmap = images.empty() ? 0 : bitmapId;
    setIcon(images.empty() ? QIcon() : images.front());
}

QToolBar* CreateToolbarInDialog(QWidget* dialog, int buttonCount, QWidget* placeholder, QSize buttonSize,
                                int bitmapId, int firstCommand, std::function<void(int command)> onCommand)
{
    auto* bar = new QToolBar(dialog);
    bar->setIconSize(buttonSize);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setMovable(false);
    bar->setFloatable(false);
    // A row of the form shares its width by the template's widths; the bar
    // never gives up a button to its overflow menu for a long label beside it.
    bar->setSizePolicy(QSizePolicy::Minimum, bar->sizePolicy().verticalPolicy());
    const std::vector<QIcon> images = DialogBitmapImages(bitmapId);
    static const char* const kTips[] = {"New Row", "Delete Row", "Move Row Down", "Move Row Up"};
    // The smaller count wins: 6 buttons asked of bitmap 113, which has four pictures, give four
    // buttons.
    for (int i = 0; i < buttonCount && i < static_cast<int>(images.size()); ++i) {
        const int command = firstCommand + i;
        QAction* action = bar->addAction(images[static_cast<std::size_t>(i)], QString());
        if (bitmapId == 113 && i < 4)
            action->setToolTip(kTips[i]);
        action->setData(command);
        QObject::connect(action, &QAction::triggered, bar, [onCommand, command] {
            if (onCommand)
                onCommand(command);
        });
    }
    if (placeholder) {
        QWidget* parent = placeholder->parentWidget();
        bar->setParent(parent);
        // The returned item is the placeholder's old slot, which the caller must delete; null
        // means that no layout held it, and the geometry is copied instead.
        QLayoutItem* slot = parent && parent->layout() ? parent->layout()->replaceWidget(placeholder, bar) : nullptr;
        if (slot)
            delete slot;
        else
            bar->setGeometry(placeholder->geometry());
        bar->setProperty("dialogControlId", placeholder->property("dialogControlId"));
        placeholder->hide();
    }
    // Changing a widget's parent hides it, so the bar has to be shown again here.
    bar->show();
    return bar;
}

void InsertToolbarSeparator(QToolBar* bar, int index)
{
    if (!bar || index < 0)
        return;
    const QList<QAction*> actions = bar->actions();
    if (index < actions.size())
        bar->insertSeparator(actions[index]);
    else
        bar->addSeparator();
}

}  // namespace vexdesk::ui
