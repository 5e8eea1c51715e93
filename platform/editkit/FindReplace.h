#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextDocument;
class QTextCursor;

namespace editkit {

// Go to Line: a kit command beside the framework's editing commands.
inline constexpr int GoToLineCommand = 6250;

// What Find, Find Next and Replace look for.
struct FindOptions {
    QString what;
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

// The next match of the options after (down) or before (up) the selection
// of the cursor, wrapping round the text once; a null cursor when none.
QTextCursor FindMatch(const QTextDocument& document, const QTextCursor& from, const FindOptions& options);
// Whether the cursor's selection is a match of the options.
bool IsMatch(const QTextCursor& selection, const FindOptions& options);

// The Find and the Replace dialog: modeless, over their view; the view
// answers the buttons.
class CFindDialog : public QDialog {
    Q_OBJECT
public:
    CFindDialog(QWidget* parent, bool replace);

    FindOptions Options() const;
    void SetOptions(const FindOptions& options);
    QString ReplaceWith() const;
    bool IsReplace() const noexcept { return m_replace; }

signals:
    void findNext();
    void replaceOne();
    void replaceAll();

private:
    void UpdateButtons();

    bool m_replace;
    QLineEdit* m_what;
    QLineEdit* m_with = nullptr;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QRadioButton* m_up = nullptr;
    QPushButton* m_findNext;
    QPushButton* m_replaceOne = nullptr;
    QPushButton* m_replaceAll = nullptr;
};

}  // namespace editkit
