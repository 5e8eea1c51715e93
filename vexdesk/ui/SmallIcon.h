#pragma once

#include <QIcon>
#include <QWidget>

#include <string>

namespace vexdesk::ui {

// A 16 or 32 pixel square that shows one icon at a placeholder's top-left
// corner: a picture of the program, or the icon the desktop gives a file's
// type. Greyed while disabled.
class CSmallIcon : public QWidget {
    Q_OBJECT
public:
    explicit CSmallIcon(QWidget* parent = nullptr);

    // Created over the placeholder (which stays where it is) in its parent.
    bool CreateFromResource(int iconId, bool small, QWidget* placeholder);
    bool CreateFromFile(const std::string& path, int iconIndex, bool small, QWidget* placeholder);
    // The icon of the file's type; none for a missing file. True when the
    // file gave an icon.
    bool SetIconFile(const std::string& path, int iconIndex);
    bool HasIcon() const { return !m_icon.isNull(); }
    bool IsSmall() const noexcept { return m_small; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool CreateAt(bool small, QWidget* placeholder);

    bool m_small = true;
    QIcon m_icon;
};

// The pictures of the program's dialog bitmaps: theme icons where the
// desktop has them, drawn ones otherwise. 106 the macro-menu arrow; 113 the
// row bar (new, delete, down, up); 123 the options tabs; 220 and 225 the
// submodel and problem texts. Empty for other ids.
std::vector<QIcon> DialogBitmapImages(int bitmapId);

}  // namespace vexdesk::ui
