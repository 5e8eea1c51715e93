/*
 * Searches a QTextDocument for plain text and provides the window where the user types what to
 * find. The dialog does no searching itself: its buttons emit findNext, replaceOne and replaceAll,
 * and Options and ReplaceWith hand out what the fields hold at that moment. The search functions
 * take those options and a cursor, keep no state between calls and leave the text unchanged. One
 * constructor flag decides whether the dialog has direction buttons or the replace field and its
 * buttons.
 */
#include "platform/editkit/FindReplace.h"

#include "platform/Dialog.h"
#include "platform/StandardCommands.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace editkit {

namespace {

QTextDocument::FindFlags FlagsOf(const FindOptions& options)
{
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!options.down)
        flags |= QTextDocument::FindBackward;
    return flags;
}

}  // namespace

// Returns a cursor that selects the match, or a null cursor when the search text is empty or
// occurs nowhere, so callers test isNull before using it. The const_cast is there because
// QTextCursor takes a non-const document; the cursors here only move.
QTextCursor FindMatch(const QTextDocument& document, const QTextCursor& from, const FindOptions& options)
{
    if (options.what.isEmpty())
        return {};
    const QTextDocument::FindFlags flags = FlagsOf(options);
    // Down from the selection's end, up from its start, so a found match is
    // passed over by the next search.
    QTextCursor start(const_cast<QTextDocument*>(&document));
    start.setPosition(options.down ? from.selectionEnd() : from.selectionStart());
    QTextCursor found = document.find(options.what, start, flags);
    // The second pass starts from the far end and covers the whole document, so it can return the
    // match already selected. With the text "abc" selected at 0 to 3, a search down from 3 finds
    // nothing, then the one from 0 returns 0 to 3 again.
    if (found.isNull()) {
        QTextCursor wrap(const_cast<QTextDocument*>(&document));
        wrap.movePosition(options.down ? QTextCursor::Start : QTextCursor::End);
        found = document.find(options.what, wrap, flags);
    }
    return found;
}

bool IsMatch(const QTextCursor& selection, const FindOptions& options)
{
    // A null cursor has no selection, so this test also keeps the document pointer below from
    // being used when it is null.
    if (!selection.hasSelection() || options.what.isEmpty())
        return false;
    QTextCursor start(selection.document());
    start.setPosition(selection.selectionStart());
    QTextDocument::FindFlags flags = FlagsOf(options);
    // The search starts at the selection's start, so a backward one would look before the
    // selection and miss it.
    flags &= ~QTextDocument::FindFlags(QTextDocument::FindBackward);
    const QTextCursor found = selection.document()->find(options.what, start, flags);
    // Both ends must agree: with "cats" selected at 4 to 8 and "cat" sought, the match found is 4
    // to 7 and the answer is false.
    return !found.isNull() && found.selectionStart() == selection.selectionStart() &&
           found.selectionEnd() == selection.selectionEnd();
}

CFindDialog::CFindDialog(QWidget* parent, bool replace) : QDialog(parent), m_replace(replace)
{
    setWindowTitle(replace ? tr("Replace") : tr("Find"));
    setModal(false);
    setProperty(platform::kHelpCommandProperty, replace ? platform::cmd::EditReplace : platform::cmd::EditFind);
    auto* fields = new QFormLayout;
    m_what = new QLineEdit;
    fields->addRow(tr("Fi&nd what:"), m_what);
    if (replace) {
        m_with = new QLineEdit;
        fields->addRow(tr("Re&place with:"), m_with);
    }
    m_matchCase = new QCheckBox(tr("Match &case"));
    m_wholeWord = new QCheckBox(tr("Match &whole word only"));
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    if (!replace) {
        m_up = new QRadioButton(tr("&Up"));
        auto* down = new QRadioButton(tr("&Down"));
        down->setChecked(true);
        options->addWidget(m_up);
        options->addWidget(down);
    }
    auto* buttons = new QDialogButtonBox(Qt::Vertical);
    m_findNext = buttons->addButton(tr("&Find Next"), QDialogButtonBox::ActionRole);
    m_findNext->setDefault(true);
    connect(m_findNext, &QPushButton::clicked, this, &CFindDialog::findNext);
    if (replace) {
        m_replaceOne = buttons->addButton(tr("&Replace"), QDialogButtonBox::ActionRole);
        m_replaceAll = buttons->addButton(tr("Replace &All"), QDialogButtonBox::ActionRole);
        connect(m_replaceOne, &QPushButton::clicked, this, &CFindDialog::replaceOne);
        connect(m_replaceAll, &QPushButton::clicked, this, &CFindDialog::replaceAll);
    }
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buttons);
    connect(m_what, &QLineEdit::textChanged, this, &CFindDialog::UpdateButtons);
    // The field starts empty without emitting textChanged, so the buttons need this first call to
    // be disabled.
    UpdateButtons();
}

FindOptions CFindDialog::Options() const
{
    FindOptions options;
    options.what = m_what->text();
    options.matchCase = m_matchCase->isChecked();
    options.wholeWord = m_wholeWord->isChecked();
    // The replace dialog has no Up button, so its searches go down.
    options.down = !(m_up && m_up->isChecked());
    return options;
}

void CFindDialog::SetOptions(const FindOptions& options)
{
    m_what->setText(options.what);
    m_what->selectAll();
    m_matchCase->setChecked(options.matchCase);
    m_wholeWord->setChecked(options.wholeWord);
}

QString CFindDialog::ReplaceWith() const { return m_with ? m_with->text() : QString(); }

void CFindDialog::UpdateButtons()
{
    const bool any = !m_what->text().isEmpty();
    m_findNext->setEnabled(any);
    if (m_replaceOne)
        m_replaceOne->setEnabled(any);
    if (m_replaceAll)
        m_replaceAll->setEnabled(any);
}

}  // namespace editkit
