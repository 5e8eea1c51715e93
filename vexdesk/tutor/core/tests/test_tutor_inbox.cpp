/*
 * Checks the inbox without sockets or windows. Hand-made messages and presence texts go in, and
 * the tests look at the directory of tutors, the kept messages and the status text that come out.
 * Receive's result tells the caller whether to open a window, and the caller reports back with
 * WindowOpened and WindowClosed, so the tests play that part too. The limits are taken from the
 * inbox's own constants where possible.
 */
#include "vexdesk/tutor/core/TutorInbox.h"

#include <gtest/gtest.h>

using namespace vexdesk::tutor;

namespace {

TutorMessage Received(const std::string& sender, const std::string& replyAddress)
{
    TutorMessage m;
    m.sender = sender;
    m.subject = "s";
    m.replyAddress = replyAddress;
    return m;
}

}  // namespace

TEST(TutorInbox, PresenceKeepsOneEntryPerNameAndDecidesSending)
{
    CTutorInbox inbox;
    EXPECT_FALSE(inbox.CanSend());
    // Without an '@' there is no address to record, so the text yields no status and no entry.
    EXPECT_FALSE(inbox.Presence("Ann", true).has_value());
    EXPECT_FALSE(inbox.CanSend());
    EXPECT_EQ(inbox.Presence("Ann@127.0.0.1:5", true), "Tutor Ann has entered...");
    EXPECT_TRUE(inbox.CanSend());
    std::string status;
    // A message registers its sender just as an "enter:" line does. Ann is listed already, so her
    // entry moves from port 5 to port 6 and the size stays 1.
    inbox.Receive(Received("Ann@203.0.113.1:6", "127.0.0.1:6"), &status);
    EXPECT_EQ(status, "Tutor Ann has entered...");
    ASSERT_EQ(inbox.Directory().size(), 1u);
    // The recorded peer address, not the one the sender line claims.
    EXPECT_EQ(inbox.AddressOf("Ann"), "127.0.0.1:6");
    EXPECT_FALSE(inbox.AddressOf("Bob").has_value());
    // Leaving goes by the name: the address given here differs from the recorded one.
    EXPECT_EQ(inbox.Presence("Ann@x:1", false), "Tutor Ann has left...");
    EXPECT_FALSE(inbox.CanSend());
    // A sender without '@' is kept as a message but registers nobody.
    inbox.Receive(Received("10.0.0.5", ""));
    EXPECT_FALSE(inbox.CanSend());
    EXPECT_EQ(inbox.Messages().size(), 2u);
}

TEST(TutorInbox, AtMostTenWindowsThenOnlyRows)
{
    CTutorInbox inbox;
    int opened = 0;
    // 21 arrivals exceed the window limit, yet each is kept as a row. Closing one window makes the
    // next arrival open one again.
    for (int i = 0; i < 21; ++i) {
        if (inbox.Receive(Received("T@h:1", "127.0.0.1:1"))) {
            inbox.WindowOpened();
            ++opened;
        }
    }
    EXPECT_EQ(opened, CTutorInbox::MaxOpenWindows);
    EXPECT_EQ(inbox.Messages().size(), 21u);
    inbox.WindowClosed();
    EXPECT_TRUE(inbox.Receive(Received("T@h:1", "127.0.0.1:1")));
}

TEST(TutorInbox, SentCopiesAreFromYouAndCannotBeAnswered)
{
    CTutorInbox inbox;
    const TutorMessage& copy = inbox.AddSent("Q", "B", 7);
    EXPECT_EQ(copy.sender, "you");
    EXPECT_EQ(copy.time, 7);
    EXPECT_FALSE(CanReply(copy));
    // The comparison is case-sensitive, and an empty reply address does not by itself prevent a
    // reply.
    EXPECT_TRUE(CanReply(Received("You", "")));
}

TEST(TutorInbox, NamesWithControlCharactersAndTutorsBeyondTheLimitAreRefused)
{
    CTutorInbox inbox;
    // The explicit length 8 keeps the zero byte, at which a plain literal would end. The four
    // texts cover a zero byte and an escape in the name, a line feed in the address, and 0x7f,
    // which lies above the printable range.
    for (const std::string& text : {std::string("A\0nn@h:1", 8), std::string("B\x1b[2J@h:1"), std::string("C@h\n:1"),
                                   std::string("D\x7f@h:1")}) {
        const auto status = inbox.Presence(text, true);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, "A tutor whose name or address holds control characters was refused.");
    }
    EXPECT_TRUE(inbox.Directory().empty());
    for (std::size_t i = 0; i < CTutorInbox::MaxTutors; ++i)
        inbox.Presence("T" + std::to_string(i) + "@h:1", true);
    EXPECT_EQ(inbox.Presence("Late@h:1", true), "Tutor Late was refused: the list holds 100 tutors.");
    EXPECT_EQ(inbox.Directory().size(), CTutorInbox::MaxTutors);
    // One already listed may still move, and one who left makes room.
    EXPECT_EQ(inbox.Presence("T0@h:2", true), "Tutor T0 has entered...");
    inbox.Presence("T1@h:1", false);
    EXPECT_EQ(inbox.Presence("Late@h:1", true), "Tutor Late has entered...");
}

TEST(TutorInbox, AFullListRefusesNewMessagesAndKeepsTheOldOnes)
{
    // The list has two limits, and each row reaches one of them: empty bodies reach the count, 1
    // MiB bodies the byte total. The shift by 20 turns that total into a number of such bodies.
    const struct {
        std::size_t bodyBytes;
        std::size_t kept;
    } rows[] = {{0, CTutorInbox::MaxMessages}, {std::size_t{1} << 20, CTutorInbox::MaxMessageBytes >> 20}};
    for (const auto& row : rows) {
        CTutorInbox inbox;
        TutorMessage message = Received("T@h:1", "127.0.0.1:1");
        message.body.assign(row.bodyBytes, 'b');
        // Marks the oldest message, so that front() can show that a refusal did not push it out.
        message.subject = "first";
        inbox.Receive(message);
        message.subject = "more";
        for (std::size_t i = 1; i < row.kept; ++i)
            inbox.Receive(message);
        ASSERT_EQ(inbox.Messages().size(), row.kept);
        ASSERT_TRUE(inbox.Refusal(message).has_value()) << row.bodyBytes;
        std::string status;
        EXPECT_FALSE(inbox.Receive(message, &status));
        // Refusal and Receive must give the same text for the same message.
        EXPECT_EQ(status, *inbox.Refusal(message));
        EXPECT_NE(status.find("refused: the list of messages is full"), std::string::npos) << status;
        EXPECT_EQ(inbox.Messages().size(), row.kept);
        EXPECT_EQ(inbox.Messages().front().subject, "first");
        // The user's own copies are still kept.
        inbox.AddSent("mine", "b", 1);
        EXPECT_EQ(inbox.Messages().back().subject, "mine");
    }
}

TEST(TutorInbox, AWindowShowsALongBodyCutAtACharacterWithANote)
{
    const std::string euro = "\xe2\x82\xac";
    std::string aligned;
    // Ends at the first multiple of 3 that is at least 10 bytes over the limit.
    while (aligned.size() < MaxShownBody + 10)
        aligned += euro;
    const struct {
        std::string body;
        std::size_t kept;
    } rows[] = {
        {std::string(MaxShownBody, 'a'), MaxShownBody},
        {std::string(MaxShownBody + 1, 'a'), MaxShownBody},
        {aligned, MaxShownBody - MaxShownBody % 3},
    };
    for (const auto& row : rows) {
        const std::string shown = ShownBody(row.body);
        EXPECT_EQ(shown.compare(0, row.kept, row.body, 0, row.kept), 0);
        // A body of exactly the limit is shown unchanged, without a note.
        if (row.body.size() == row.kept) {
            EXPECT_EQ(shown, row.body);
            continue;
        }
        EXPECT_EQ(shown.substr(row.kept), "\n\n[Cut here: " + std::to_string(row.kept) + " of " +
                                              std::to_string(row.body.size()) +
                                              " bytes shown. The whole message stays in the List of Messages, and a "
                                              "reply quotes all of it.]");
    }
}
