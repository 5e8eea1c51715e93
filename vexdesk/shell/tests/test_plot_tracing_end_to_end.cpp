// Curve tracing on a solved plot: a press on the curve starts it, the arrow
// keys move the cursor along the curve and the cursor window shows the
// values; Text adds a note and opens its window.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

namespace {

using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

// The value of a cursor row "name [unit] = m" or "name [unit] = m x 10^e".
bool RowValue(const std::string& row, const std::string& name, double& value)
{
    std::smatch m;
    if (!std::regex_match(row, m, std::regex(name + R"((?: \[[^\]]*\])? = (-?[0-9.]+)(?: x 10\^(-?\d+))?)")))
        return false;
    value = std::stod(m[1]) * (m[2].matched ? std::pow(10.0, std::stoi(m[2])) : 1.0);
    return true;
}

struct CursorField {
    int tracking = -1;
    std::string rows[2];
    bool textProperties = false;
    std::string curveList;
    int curve = -2;
};

bool ParseCursor(const std::string& state, CursorField& field)
{
    std::smatch m;
    if (!std::regex_search(state, m,
                           std::regex(R"re("cursor":\{"shown":(?:true|false),"rows":\["([^"]*)","([^"]*)"\],"tracking":(\d),"reference":(?:true|false),"textProperties":(true|false),"curveList":(\[[^\]]*\]),"curve":(-?\d+))re")))
        return false;
    field.rows[0] = m[1];
    field.rows[1] = m[2];
    field.tracking = std::stoi(m[3]);
    field.textProperties = m[4] == "true";
    field.curveList = m[5];
    field.curve = std::stoi(m[6]);
    return true;
}

TEST(PlotTracingEndToEnd, APressOnTheCurveTracesItByArrowKeys)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_FALSE(vexdesk_e2e::StartOnExampleCopy(program, folders).empty());
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    const std::string drawn =
        vexdesk_e2e::AskUntilDrawn(program, 300);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(drawn, m, std::regex(R"("areas":\[\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\])")))
        << drawn;
    const int left = std::stoi(m[1]), top = std::stoi(m[2]), right = std::stoi(m[3]), bottom = std::stoi(m[4]);
    ASSERT_GT(right - left, 100);

    // The toolbar lists the plot's curve.
    CursorField field;
    const std::string listed = AskUntil([&program] { return program.Ask("state"); }, "\"curveList\":[\"V.C1", 100,
                                        std::chrono::milliseconds(50));
    ASSERT_TRUE(ParseCursor(listed, field)) << listed;

    ASSERT_EQ(program.Ask("cmd 6146"), "ok");
    ASSERT_TRUE(ParseCursor(program.Ask("state"), field));
    EXPECT_EQ(field.tracking, 1);
    // Down a column where the capacitor charges until a press hits the curve.
    const int x = left + (right - left) / 5;
    for (int y = top + 1; y < bottom && field.tracking != 2; y += 4) {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        ASSERT_EQ(program.Ask("mouse press " + at), "ok");
        ASSERT_EQ(program.Ask("mouse release " + at), "ok");
        ASSERT_TRUE(ParseCursor(program.Ask("state"), field));
    }
    ASSERT_EQ(field.tracking, 2) << "no press found the curve";
    EXPECT_EQ(field.curve, 0);
    double t0 = 0, v0 = 0;
    ASSERT_TRUE(RowValue(field.rows[0], "time", t0)) << field.rows[0];
    ASSERT_TRUE(RowValue(field.rows[1], "V\\.C1", v0)) << field.rows[1];
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(program.Ask("key Right"), "ok");
    ASSERT_TRUE(ParseCursor(program.Ask("state"), field));
    double t1 = 0, v1 = 0;
    ASSERT_TRUE(RowValue(field.rows[0], "time", t1)) << field.rows[0];
    ASSERT_TRUE(RowValue(field.rows[1], "V\\.C1", v1)) << field.rows[1];
    EXPECT_GT(t1, t0);
    EXPECT_GT(v1, v0);

    // A note: the text-properties window shows.
    ASSERT_EQ(program.Ask("cmd 6154"), "ok");
    ASSERT_TRUE(ParseCursor(program.Ask("state"), field));
    EXPECT_TRUE(field.textProperties);

    // The listing's text and the problem open from the plot window.
    ASSERT_EQ(program.Ask("cmd 6208"), "ok");
    const std::string listing = "{\"title\":\"rc_lowpass.o\",\"kind\":3,\"active\":true}";
    EXPECT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, listing, 100,
                                  std::chrono::milliseconds(50)),
                         listing));
    ASSERT_EQ(program.Ask("window Plot: rc_lowpass.o"), "ok");
    ASSERT_EQ(program.Ask("cmd 6207"), "ok");
    const std::string problem = "{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}";
    EXPECT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, problem, 100,
                                  std::chrono::milliseconds(50)),
                         problem));

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// The capacitor's voltage of rc_lowpass: a 1 V pulse from 1 ms to 3 ms
// through a time constant of 1 ms.
double CapacitorVolts(double t)
{
    const double tau = 1e-3;
    if (t <= 1e-3)
        return 0;
    if (t <= 3e-3)
        return 1 - std::exp(-(t - 1e-3) / tau);
    return (1 - std::exp(-2.0)) * std::exp(-(t - 3e-3) / tau);
}

// The cursor window's rows name the curve: their value is the curve's at the
// time shown, wherever the pointer is.
void ExpectOnTheCurve(const CursorField& field)
{
    double t = 0, v = 0;
    ASSERT_TRUE(RowValue(field.rows[0], "time", t)) << field.rows[0];
    ASSERT_TRUE(RowValue(field.rows[1], "V\\.C1", v)) << field.rows[1];
    EXPECT_NEAR(v, CapacitorVolts(t), 0.02) << field.rows[0] << " " << field.rows[1];
}

TEST(PlotTracingEndToEnd, APressOffTheCurveSnapsToItAndTheRowsShowTheCurvesValues)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_FALSE(vexdesk_e2e::StartOnExampleCopy(program, folders).empty());
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    const std::string drawn =
        vexdesk_e2e::AskUntilDrawn(program, 300);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(drawn, m, std::regex(R"("areas":\[\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\])")))
        << drawn;
    const int left = std::stoi(m[1]), top = std::stoi(m[2]), right = std::stoi(m[3]);
    ASSERT_GT(right - left, 100);
    ASSERT_TRUE(std::regex_search(drawn, m, std::regex(R"("x":\[([^,\]]+),([^,\]]+)\])"))) << drawn;
    const double t0 = std::stod(m[1]), t1 = std::stod(m[2]);
    ASSERT_GT(t1, t0);
    CursorField field;
    AskUntil([&program] { return program.Ask("state"); }, "\"curveList\":[\"V.C1", 100, std::chrono::milliseconds(50));

    ASSERT_EQ(program.Ask("cmd 6146"), "ok");
    // 2 ms into the charge, where the curve is near 0.63, far below the top
    // edge the pointer is on.
    const int x = left + static_cast<int>((2e-3 - t0) / (t1 - t0) * (right - left));
    const std::string at = std::to_string(x) + " " + std::to_string(top + 2);
    // Moves count once the view has the focus, which the window system gives.
    const std::string moved = AskUntil(
        [&program, &at] {
            program.Ask("mouse move " + at);
            return program.Ask("state");
        },
        "\"rows\":[\"time", 600, std::chrono::milliseconds(50));
    ASSERT_TRUE(ParseCursor(moved, field));
    EXPECT_EQ(field.tracking, 1);
    ExpectOnTheCurve(field);

    // The press starts tracing on the curve; the arrows follow it.
    ASSERT_EQ(program.Ask("mouse press " + at), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at), "ok");
    ASSERT_TRUE(ParseCursor(program.Ask("state"), field));
    EXPECT_EQ(field.tracking, 2);
    ExpectOnTheCurve(field);
    double before = 0, after = 0;
    ASSERT_TRUE(RowValue(field.rows[0], "time", before)) << field.rows[0];
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(program.Ask("key Right"), "ok");
    ASSERT_TRUE(ParseCursor(program.Ask("state"), field));
    ExpectOnTheCurve(field);
    ASSERT_TRUE(RowValue(field.rows[0], "time", after)) << field.rows[0];
    EXPECT_GT(after, before);

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
