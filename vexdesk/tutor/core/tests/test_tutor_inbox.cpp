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
    EXPECT_FALSE(inbox.Presence("Ann", true).has_value());
    EXPECT_FALSE(inbox.CanSend());
    EXPECT_EQ(inbox.Presence("Ann@127.0.0.1:5", true), "Tutor Ann has entered...");
    EXPECT_TRUE(inbox.CanSend());
    std::string status;
    inbox.Receive(Received("Ann@203.0.113.1:6", "127.0.0.1:6"), &status);
    EXPECT_EQ(status, "Tutor Ann has entered...");
    ASSERT_EQ(inbox.Directory().size(), 1u);
    // The recorded peer address, not the one the sender line claims.
    EXPECT_EQ(inbox.AddressOf("Ann"), "127.0.0.1:6");
    EXPECT_FALSE(inbox.AddressOf("Bob").has_value());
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
    EXPECT_TRUE(CanReply(Received("You", "")));
}
