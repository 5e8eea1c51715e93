/*
 * Supplies icons either from an installed icon theme or as drawn tiles. UseIconTheme sets the
 * theme for the whole application, so where the platform names none it must run before ThemeIcon
 * can find pictures; a tile from MakeGlyphIcon can serve as the fallback ThemeIcon returns.
 */
#include "platform/Icons.h"

#include <QColor>
#include <QDir>
#include <QStringList>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace platform {

namespace {

QPixmap DrawTile(const QString& glyph, const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal margin = size / 16.0;
    painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 5.0, size / 5.0);
    QFont font = painter.font();
    font.setBold(true);
    // Two or more characters get a smaller font to fit the tile: at size 32 that is 14 pixels
    // instead of 20.
    font.setPixelSize(glyph.size() > 1 ? size * 7 / 16 : size * 10 / 16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return pixmap;
}

}  // namespace

QIcon MakeGlyphIcon(const QString& glyph, std::uint32_t colour)
{
    // Bits above the lowest 24 are ignored; 0x3366CC gives red 0x33, green 0x66 and blue 0xCC.
    const QColor tile(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                      static_cast<int>(colour & 0xFF));
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(DrawTile(glyph, tile, size));
    return icon;
}

QIcon ThemeIcon(const QString& name, const QIcon& fallback)
{
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return fallback;
    return QIcon::fromTheme(name);
}

bool UseIconTheme()
{
    const QString probe = QStringLiteral("document-open");
    if (QIcon::hasThemeIcon(probe))
        return true;
    // Platforms without a desktop theme do not even look in the system's
    // icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QString folders = dataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : QString::fromLocal8Bit(dataDirs);
    for (const QString& folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString icons = folder + QStringLiteral("/icons");
        if (!paths.contains(icons) && QDir(icons).exists())
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString before = QIcon::themeName();
    // hasThemeIcon looks in the current theme, so each candidate has to be set before it can be
    // tested. If none has the probe picture, the earlier name is put back, while the added search
    // paths stay.
    for (const char* theme : {"Adwaita", "breeze", "Tango", "gnome"}) {
        QIcon::setThemeName(QString::fromLatin1(theme));
        if (QIcon::hasThemeIcon(probe))
            return true;
    }
    QIcon::setThemeName(before);
    return false;
}

}  // namespace platform
