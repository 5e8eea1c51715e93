#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

// Small controls that paint only their content, so the parent's background
// shows through; they take their parent's font.

namespace vexdesk::ui {

class CTransparentStatic : public QWidget {
    Q_OBJECT
public:
    explicit CTransparentStatic(QWidget* parent = nullptr);
    // UTF-8 text, word-wrapped in the control.
    void SetText(const std::string& text);
    const std::string& Text() const noexcept { return m_text; }
    // The height of the text word-wrapped to the control's width.
    int GetTextHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_text;
};

// A push button drawn as an outline with its caption centred.
class CTransparentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CTransparentButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box whose box has a colour of its own; a click toggles it.
class CTransparentCheck : public QWidget {
    Q_OBJECT
public:
    explicit CTransparentCheck(const QString& caption, QWidget* parent = nullptr);
    bool IsChecked() const noexcept { return m_checked; }
    void SetChecked(bool checked);
    void SetBoxColor(const QColor& colour);
    QColor BoxColor() const { return m_boxColour; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    bool m_checked = false;
    QColor m_boxColour;
};

}  // namespace vexdesk::ui
