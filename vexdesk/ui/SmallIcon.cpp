/*
 * Supplies the pictures of the dialogs and shows a single icon in a square widget. Both Create
 * methods go through CreateAt, which sizes the widget, takes over the placeholder's spot and shows
 * it. Painting reads m_icon alone, so SetIconFile can exchange the picture at any later time.
 */
#include "vexdesk/ui/SmallIcon.h"

#include "platform/Icons.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLayout>
#include <QPainter>

namespace vexdesk::ui {

namespace {

QIcon Themed(const char* name, const QString& glyph, std::uint32_t colour)
{
    // The drawn glyph is built in any case and serves as the fallback for a theme without that
    // icon.
    return QIcon::fromTheme(name, platform::MakeGlyphIcon(glyph, colour));
}

}  // namespace

std::vector<QIcon> DialogBitmapImages(int bitmapId)
{
    // The order within a list matters: CreateToolbarInDialog gives the pictures consecutive
    // commands, and its four tips for 113 follow this order.
    switch (bitmapId) {
    case 106:
        return {Themed("go-next", ">", 0x505050)};
    case 113:
        return {Themed("list-add", "+", 0x2E7D32), Themed("list-remove", "x", 0xC62828),
                Themed("go-down", "v", 0x1565C0), Themed("go-up", "^", 0x1565C0)};
    case 116:
        return {Themed("text-x-generic", "T", 0x1A5276), Themed("application-pdf", "P", 0xC62828),
                Themed("text-html", "H", 0x117864)};
    case 123:
        return {Themed("accessories-text-editor", "E", 0x1A5276), Themed("x-office-spreadsheet", "P", 0x7D3C98),
                Themed("x-office-drawing", "D", 0x117864), Themed("applications-utilities", "T", 0x935116),
                Themed("folder", "F", 0xB7950B)};
    case 220:
        return {Themed("text-x-generic", "S", 0x117864)};
    case 225:
        return {Themed("text-x-generic", "P", 0x1A5276)};
    default:
        return {};
    }
}

// The widget stays hidden until CreateAt shows it.
CSmallIcon::CSmallIcon(QWidget* parent) : QWidget(parent) { hide(); }

bool CSmallIcon::CreateAt(bool small, QWidget* placeholder)
{
    m_small = small;
    const int side = small ? 16 : 32;
    setFixedSize(side, side);
    if (placeholder) {
        QWidget* parent = placeholder->parentWidget();
        // The parent is set before the move because the placeholder's position is relative to that
        // parent. Changing the parent also hides the widget, which is why show() comes last.
        setParent(parent);
        // In a laid-out form the icon takes the placeholder's slot; otherwise
        // its top-left corner.
        QLayoutItem* slot = parent && parent->layout() ? parent->layout()->replaceWidget(placeholder, this) : nullptr;
        if (slot)
            delete slot;
        else
            move(placeholder->pos());
        placeholder->hide();
    }
    show();
    return true;
}

bool CSmallIcon::CreateFromResource(int iconId, bool small, QWidget* placeholder)
{
    // An unknown id still creates the widget, only without a picture, and the result is true all
    // the same.
    const std::vector<QIcon> images = DialogBitmapImages(iconId);
    m_icon = images.empty() ? QIcon() : images.front();
    return CreateAt(small, placeholder);
}

bool CSmallIcon::CreateFromFile(const std::string& path, int iconIndex, bool small, QWidget* placeholder)
{
    // The result does not tell whether the file gave an icon; HasIcon() does.
    const bool created = CreateAt(small, placeholder);
    SetIconFile(path, iconIndex);
    return created;
}

bool CSmallIcon::SetIconFile(const std::string& path, int iconIndex)
{
    // Programs here carry no icons of their own: the icon of the file's type
    // stands for them, and a file has only that one.
    const QFileInfo file(QString::fromStdString(path));
    // The old icon is dropped first, so an empty path, a missing file or an index other than 0
    // leaves an empty square and returns false.
    m_icon = QIcon();
    if (!path.empty() && iconIndex == 0 && file.exists())
        m_icon = QFileIconProvider().icon(file);
    update();
    return !m_icon.isNull();
}

void CSmallIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_icon.isNull())
        m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

void CSmallIcon::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // paintEvent chooses the greyed picture by isEnabled(), so a change of that state needs a
    // repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
}

}  // namespace vexdesk::ui
