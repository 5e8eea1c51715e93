/*
 * Drives the real Qt dialogs by pressing their buttons and reading their controls. The dialogs do
 * not send anything themselves: they call functions given to them, which here record the call or
 * throw to play a failed send. The received-message window and the list are shown without
 * blocking, while the send and reply dialogs run in DoModal, so their steps are queued with
 * OnModal beforehand. Message boxes go to a sink that records their text.
 */
#include "utils/MessageSink.h"
#include "vexdesk/tutor/MessageDialogs.h"
#include "vexdesk/tutor/MessageListDlg.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vexdesk::tutor;

// Runs the action on the modal dialog as soon as it shows.
void OnModal(std::function<void(platform::CDialog&)> action)
{
    // The timer fires once the event loop runs, which is inside DoModal, so OnModal must be called
    // first. What the action captures by reference has to live until DoModal returns.
    QTimer::singleShot(0, [action = std::move(action)] {
        if (auto* modal = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget()))
            action(*modal);
    });
}

// The id must belong to a button, as the cast's result is used directly.
void Press(platform::CDialog& dialog, int id) { qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click(); }

// Tries the control types in turn, because the same id can be a different control in another
// dialog: IDC_MESSAGE_TO is a combo box when sending, but is read as text in the reply. Any other
// type gives an empty string.
std::string Text(platform::CDialog& dialog, int id)
{
    QWidget* widget = dialog.GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        return text->toPlainText().toStdString();
    return {};
}

void SetText(platform::CDialog& dialog, int id, const std::string& text)
{
    QWidget* widget = dialog.GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(QString::fromStdString(text));
    else if (auto* body = qobject_cast<QPlainTextEdit*>(widget))
        body->setPlainText(QString::fromStdString(text));
}

// Records the boxes shown while it lives.
struct Boxes {
    // The sink holds this object's address, so the destructor must replace it before the list of
    // texts is gone.
    Boxes()
    {
        utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            shown.push_back(text);
            return 1;
        });
    }
    ~Boxes() { utils::SetMessageSink({}); }
    std::vector<std::string> shown;
};

TutorMessage Message(const std::string& sender, const std::string& subject, const std::string& body)
{
    TutorMessage m;
    m.sender = sender;
    m.subject = subject;
    m.body = body;
    m.replyAddress = "127.0.0.1:9";
    return m;
}

}  // namespace

TEST(MessageReceivedDlg, PlainTextReplyOnlyToTutorsAndFreesItself)
{
    std::vector<std::string> replies;
    // The dialog deletes itself, so the test does not. QPointer turns null when that happens,
    // which a plain pointer could not show.
    QPointer<CMessageReceivedDlg> dialog = new CMessageReceivedDlg(
        Message("<b>Ann</b>@h:1", "<a href='file:///etc'>x</a>", "line1\nline2"),
        [&](const TutorMessage& m) { replies.push_back(m.subject); });
    dialog->show();
    QApplication::processEvents();
    auto* from = qobject_cast<QLabel*>(dialog->GetDlgItem(IDC_MESSAGE_FROM));
    // Sender and subject come from the connection, so their markup must show as typed and not be
    // rendered as a link or bold text.
    EXPECT_EQ(from->textFormat(), Qt::PlainText);
    EXPECT_EQ(from->text().toStdString(), "<b>Ann</b>@h:1");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->GetDlgItem(IDC_MESSAGE_SUBJECT))->textFormat(), Qt::PlainText);
    EXPECT_FALSE(qobject_cast<QLabel*>(dialog->GetDlgItem(IDC_MESSAGE_SUBJECT))->openExternalLinks());
    EXPECT_EQ(Text(*dialog, IDC_MESSAGE_BODY), "line1\nline2");
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(dialog->GetDlgItem(IDC_MESSAGE_BODY))->isReadOnly());
    ASSERT_TRUE(dialog->GetDlgItem(IDC_MESSAGE_REPLY)->isEnabled());
    Press(*dialog, IDC_MESSAGE_REPLY);
    EXPECT_EQ(replies, std::vector<std::string>{"<a href='file:///etc'>x</a>"});
    Press(*dialog, platform::IDOK);
    // A deferred delete waits for the event loop; sending those events by hand carries it out
    // here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // This message has a reply address, so it is the sender "you" that disables the button.
    // Closing the window must free it just as OK does.
    QPointer<CMessageReceivedDlg> copy = new CMessageReceivedDlg(Message("you", "s", "b"), nullptr);
    copy->show();
    QApplication::processEvents();
    EXPECT_FALSE(copy->GetDlgItem(IDC_MESSAGE_REPLY)->isEnabled());
    copy->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(copy.isNull());
}

TEST(MessageReceivedDlg, AHugeBodyIsShownCutAndRepliedWhole)
{
    // The listener's own limit, in one line.
    const std::string body(std::size_t{1} << 20, 'x');
    std::vector<std::size_t> replied;
    QPointer<CMessageReceivedDlg> dialog = new CMessageReceivedDlg(
        Message("Ann@h:1", "s", body), [&](const TutorMessage& m) { replied.push_back(m.body.size()); });
    dialog->show();
    QApplication::processEvents();
    const std::string shown = Text(*dialog, IDC_MESSAGE_BODY);
    EXPECT_EQ(shown, ShownBody(body));
    // The 200 bytes leave room for the note under the cut body.
    EXPECT_LT(shown.size(), MaxShownBody + 200);
    Press(*dialog, IDC_MESSAGE_REPLY);
    // The callback gets the whole message, not the shortened text on screen.
    EXPECT_EQ(replied, std::vector<std::size_t>{body.size()});
    dialog->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MessageSendDlg, RefusesANameNotListedAndKeepsTheTextWhenSendingFails)
{
    const std::map<std::string, std::string> directory{{"Bob", "127.0.0.1:2"}, {"Ann", "127.0.0.1:1"}};
    std::vector<std::string> sent;
    bool fail = true;
    CMessageSendDlg dialog(directory, [&](const std::string& address, const std::string& subject,
                                          const std::string& body) {
        if (fail)
            throw std::runtime_error("refused");
        sent.push_back(address + "|" + subject + "|" + body);
    });
    // A name that is not in the directory must not find its way into the list of choices.
    dialog.m_to = "Carl";
    Boxes boxes;
    std::vector<std::string> items;
    std::vector<std::string> afterFailure;
    OnModal([&](platform::CDialog& modal) {
        auto* to = qobject_cast<QComboBox*>(modal.GetDlgItem(IDC_MESSAGE_TO));
        for (int i = 0; i < to->count(); ++i)
            items.push_back(to->itemText(i).toStdString());
        SetText(modal, IDC_MESSAGE_SUBJECT, "Q");
        SetText(modal, IDC_MESSAGE_BODY, "first\nsecond");
        to->setCurrentIndex(-1);
        Press(modal, platform::IDOK);  // no tutor chosen: stays
        // The map sorts by name, so index 0 is Ann and index 1 is Bob, although Bob was entered
        // first.
        to->setCurrentIndex(1);
        Press(modal, platform::IDOK);  // the send fails: stays with its text
        afterFailure = {Text(modal, IDC_MESSAGE_SUBJECT), Text(modal, IDC_MESSAGE_BODY)};
        // The action captures the flag by reference, so the third press goes through and ends
        // DoModal.
        fail = false;
        Press(modal, platform::IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDOK);
    EXPECT_EQ(items, (std::vector<std::string>{"Ann", "Bob"}));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0], "Choose a tutor from the list.");
    EXPECT_EQ(boxes.shown[1], "Failed to send message to tutor:\nrefused");
    EXPECT_EQ(afterFailure, (std::vector<std::string>{"Q", "first\nsecond"}));
    // The address is the one the directory holds for Bob, and the failed attempt left no entry.
    EXPECT_EQ(sent, std::vector<std::string>{"127.0.0.1:2|Q|first\nsecond"});
    EXPECT_EQ(dialog.m_to, "Bob");
}

TEST(MessageReplyDlg, SendsWhatTheUserEditedAndStaysOpenOnFailure)
{
    std::vector<std::string> sent;
    bool fail = true;
    CMessageReplyDlg dialog(Message("Ann@h:1", "re: x", "a\nb"), [&](const std::string& subject,
                                                                       const std::string& body) {
        if (fail)
            throw std::runtime_error("reset");
        sent.push_back(subject + "|" + body);
    });
    Boxes boxes;
    std::vector<std::string> prepared;
    std::string afterFailure;
    std::vector<std::string> buttons;
    OnModal([&](platform::CDialog& modal) {
        prepared = {Text(modal, IDC_MESSAGE_TO), Text(modal, IDC_MESSAGE_SUBJECT), Text(modal, IDC_MESSAGE_BODY)};
        // The button that sends says so; Cancel sends nothing.
        for (int id : {IDC_REPLY_SEND, platform::IDCANCEL})
            buttons.push_back(qobject_cast<QAbstractButton*>(modal.GetDlgItem(id))->text().toStdString());
        SetText(modal, IDC_MESSAGE_SUBJECT, "changed");
        SetText(modal, IDC_MESSAGE_BODY, "answer" + Text(modal, IDC_MESSAGE_BODY));
        Press(modal, IDC_REPLY_SEND);
        // Read after the failed send: the edited text must still be there for another try.
        afterFailure = Text(modal, IDC_MESSAGE_BODY);
        fail = false;
        Press(modal, IDC_REPLY_SEND);
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDOK);
    // The subject gains its "Re: " because the check is case-sensitive. The reply text starts with
    // two "\r\n", which the edit control gives back as "\n".
    EXPECT_EQ(prepared, (std::vector<std::string>{"Ann@h:1", "Re: re: x", "\n\n> a\n> b"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Send", "Cancel"}));
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Failed to send message:\nreset"});
    EXPECT_EQ(afterFailure, "answer\n\n> a\n> b");
    // What is sent is the text as edited, not the prepared one.
    EXPECT_EQ(sent, std::vector<std::string>{"changed|answer\n\n> a\n> b"});
}

TEST(MessageListDlg, ClosingHidesRowsStayAndEachDoubleClickOpensTheRow)
{
    std::vector<std::string> opened;
    CMessageListDlg list([&](const TutorMessage& m) { opened.push_back(m.subject); });
    list.AddRow(Message("Ann@h:1", "first", "b"), "09:00");
    list.AddRow(Message("you", "second", "b"), "09:01");
    list.show();
    // The list lives on the stack and is shown again below, so closing may hide it but must
    // neither delete it nor drop its rows.
    list.close();
    EXPECT_FALSE(list.isVisible());
    list.show();
    EXPECT_EQ(list.RowCount(), 2);
    const QString rows = list.List()->HookRows();
    EXPECT_TRUE(rows.contains("\"09:01\",\"you\",\"second\"")) << rows.toStdString();
    vexdesk::CTreeListItem* second = list.List()->Model().GetItemByIndex(1);
    ASSERT_NE(second, nullptr);
    // Emitting the signal stands for the mouse. The same row twice must open twice, and a double
    // click on no row must open nothing.
    emit list.List()->doubleClicked(IDC_MESSAGE_LIST, second);
    emit list.List()->doubleClicked(IDC_MESSAGE_LIST, second);
    emit list.List()->doubleClicked(IDC_MESSAGE_LIST, nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"second", "second"}));
}
