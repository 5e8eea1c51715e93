#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>

// Small controls that paint only their content, so the parent's background
// shows through; they take their parent's font. They are a label and buttons
// to everything that reads or sets a control's text and check state.

namespace vexdesk::ui {

class CTransparentStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTransparentStatic(QWidget* parent = nullptr);
    // UTF-8 text, word-wrapped in the control.
    void SetText(const std::string& text);
    std::string Text() const { return text().toStdString(); }
    // The height of the text word-wrapped to the control's width.
    int GetTextHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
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
class CTransparentCheck : public QAbstractButton {
    Q_OBJECT
public:
    explicit CTransparentCheck(const QString& caption, QWidget* parent = nullptr);
    bool IsChecked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    void SetBoxColor(const QColor& colour);
    QColor BoxColor() const { return m_boxColour; }
    // The box and the whole caption.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A release on the control toggles it, whether or not it saw the press.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_boxColour;
};

}  // namespace vexdesk::ui
