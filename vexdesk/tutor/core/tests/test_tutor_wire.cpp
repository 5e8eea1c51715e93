/*
 * Checks the text functions of the connection format with tables of inputs and expected results;
 * nothing here opens a connection. The functions are tested one by one, from reading a line to
 * building a block, a reply and a time text. SCOPED_TRACE names the row that failed.
 */
#include "vexdesk/tutor/core/TutorWire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace vexdesk::tutor;

TEST(TutorWire, SecondLineKinds)
{
    struct Case {
        const char* line;
        LineKind kind;
        const char* presence;
    } cases[] = {
        {"ping", LineKind::Ping, ""},
        {"ping ", LineKind::Subject, ""},
        {"Ping", LineKind::Subject, ""},
        {"enter:Ann@10.0.0.1:8111", LineKind::Enter, "Ann@10.0.0.1:8111"},
        {"leave:Ann@10.0.0.1:8111", LineKind::Leave, "Ann@10.0.0.1:8111"},
        {"Enter:Ann", LineKind::Subject, ""},
        {"enter:", LineKind::Enter, ""},
        {"homework", LineKind::Subject, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ClassifySecondLine(c.line), c.kind);
        // The presence text has a meaning just for these two kinds.
        if (c.kind == LineKind::Enter || c.kind == LineKind::Leave) {
            EXPECT_EQ(PresenceText(c.line), c.presence);
        }
    }
}

TEST(TutorWire, BodyLengthIsStrictAndCapped)
{
    struct Case {
        const char* line;
        std::optional<int64_t> length;
    } cases[] = {
        {"0", 0},          {"12", 12},         {" 7 ", 7},          {"1048576", 1048576},
        {"1048577", {}},   {"-1", {}},         {"+3", {}},          {"abc", {}},
        {"", {}},          {"12abc", {}},      {"99999999999999999999999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseBodyLength(c.line, int64_t{1} << 20), c.length);
    }
}

TEST(TutorWire, AddressesKeepThePortButTakeThePeerHost)
{
    // The name ends at the first '@': "Ann@a@b:5" has the address "a@b:5", of which the port 5 is
    // kept.
    struct Case {
        const char* text;
        const char* retargeted;
    } cases[] = {
        {"Ann@203.0.113.9:4000", "Ann@127.0.0.1:4000"},
        {"Ann@evil.example:22", "Ann@127.0.0.1:22"},
        {"Ann@host", "Ann@127.0.0.1"},
        {"Ann@a@b:5", "Ann@127.0.0.1:5"},
        {"no address", "no address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RetargetTutorText(c.text, "127.0.0.1"), c.retargeted);
    }
    EXPECT_FALSE(SplitTutorText("Ann").has_value());
    EXPECT_EQ(SplitTutorText("Ann@h:1")->first, "Ann");
}

TEST(TutorWire, BlockCountsBytesOfTheUtf8Body)
{
    EXPECT_EQ(BuildTutorBlock("10.0.0.5", "Hi", "a\nb"), "10.0.0.5\nHi\n3\na\nb");
    // An empty sender still takes up its line, and nothing follows the byte count's line feed.
    EXPECT_EQ(BuildTutorBlock("", "S", ""), "\nS\n0\n");
    // One character of two bytes, so the count is 2.
    EXPECT_EQ(BuildTutorBlock("h", "\xc3\xa4", "\xc3\xa4"), "h\n\xc3\xa4\n2\n\xc3\xa4");
}

TEST(TutorWire, ReplySubjectAndQuoting)
{
    EXPECT_EQ(ReplySubject("Re: x"), "Re: x");
    EXPECT_EQ(ReplySubject("re: x"), "Re: re: x");
    EXPECT_EQ(ReplySubject(""), "Re: ");

    // One line that starts with '>' makes the body a quoting one; its other lines then stay as
    // they are, like "a" in the first row.
    struct Case {
        const char* body;
        const char* reply;
    } cases[] = {
        {"a\n> b", "\r\n\r\na\n>> b"},
        {"a\n> b\n> c", "\r\n\r\na\n>> b\n>> c"},
        {"a\nb", "\r\n\r\n> a\n> b"},
        {"", "\r\n\r\n> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(ReplyBody(c.body), c.reply);
    }
    // A long line is wrapped at 50 columns and every piece quoted.
    const std::string reply = ReplyBody(std::string(30, 'x') + " " + std::string(30, 'y'));
    // 30 + 1 + 30 is 61 columns, over 50. The break replaces the blank.
    EXPECT_EQ(reply, "\r\n\r\n> " + std::string(30, 'x') + "\r\n> " + std::string(30, 'y'));
}

TEST(TutorWire, MessageTimeText)
{
    // The texts are in local time, so the zone is fixed first; tzset makes the C library take it
    // over.
    setenv("TZ", "UTC", 1);
    tzset();
    const int64_t now = 1781438400;  // 2026-06-14 12:00:00 UTC
    struct Case {
        int64_t time;
        const char* text;
    } cases[] = {
        {now, "12:00"},
        {now - 12 * 3600, "00:00"},
        {now - 12 * 3600 - 60, "Jun 13 23:59"},
        {now - 160 * 86400, "Jan 5 12:00"},
        {now - 200 * 86400, "Nov 26, 2025 12:00"},
        {now + 86400, "Jun 15 12:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatMessageTime(c.time, now), c.text);
    }
}
