// The AC sweep on databases built from problem texts: values against closed
// forms, the point rules, the early ends and the progress reports.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "solver/app/AcAnalysis.h"
#include "solver/app/RunController.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/MathError.h"
#include "solver/core/tests/BuiltDatabase.h"

namespace qor_solver {
namespace {

using testing::BuiltDatabase;

// Records the progress positions; asks to stop at stopAt.
class RecordingCommunicator : public CCommunicator {
public:
    using CCommunicator::CCommunicator;
    bool ReportProgress(int position, bool) override
    {
        positions.push_back(position);
        return static_cast<int>(positions.size()) == stopAt;
    }
    std::vector<int> positions;
    int stopAt = -1;
};

class AcSweep : public ::testing::Test {
protected:
    void Build(const std::string& system)
    {
        built = std::make_unique<BuiltDatabase>("*:ac\n*SYSTEM;\n" + system + "\n*END;\n");
        ASSERT_TRUE(built->built) << built->Listing();
        communicator = std::make_unique<RecordingCommunicator>(nullptr, &built->output, &built->db, nullptr);
    }

    // Kind 21 + form of the node's solved variable; 32 + form of an element's across value.
    DesiredVariable Node(const std::string& name, int form)
    {
        return {ikVariableMod + form, built->Variable(built->Resolve(name)), {}, 0, UnsetValue};
    }
    DesiredVariable Across(const std::string& name, int form)
    {
        return {ikElementAcrossMod + form, built->db.FindElement(built->Resolve(name), 0), {}, 0, UnsetValue};
    }

    // The sweep's table rows, each cut into its numbers.
    std::vector<std::vector<double>> Rows()
    {
        std::vector<std::vector<double>> rows;
        std::istringstream stream(built->Listing());
        for (std::string line; std::getline(stream, line);) {
            std::istringstream fields(line);
            std::vector<double> row;
            for (double x; fields >> x;)
                row.push_back(x);
            if (row.empty() || !fields.eof())
                continue;
            // A row wider than the line goes on under an empty X column.
            if (line.rfind(std::string(15, ' '), 0) == 0 && !rows.empty())
                rows.back().insert(rows.back().end(), row.begin(), row.end());
            else
                rows.push_back(row);
        }
        return rows;
    }

    bool Sweep(const SweepRange& range, int mode, const std::vector<DesiredVariable>& desired)
    {
        CAcAnalysis analysis(built->output, built->db, *communicator);
        return analysis.Sweep(range, mode, desired, "title");
    }

    std::unique_ptr<BuiltDatabase> built;
    std::unique_ptr<RecordingCommunicator> communicator;
};

const char* const kLowPass = "FE1 in = 1 @ 0;\nR1 in, out = 1k;\nC1 out = 1u;";

TEST_F(AcSweep, LowPassAtItsCornerFrequency)
{
    Build(kLowPass);
    const double corner = 1.0 / (2.0 * std::acos(-1.0) * 1e-3);
    ASSERT_TRUE(Sweep({0.0, 0.0, 0, {corner}}, 4,
                      {Node("out", 0), Node("out", 1), Node("out", 3), Across("C1", 4), Across("C1", 5)}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u) << built->Listing();
    const std::vector<double> expected{corner, 0.707107, -3.0103, 315.0, 0.5, -0.5};
    ASSERT_EQ(rows[0].size(), expected.size());
    for (std::size_t j = 0; j < expected.size(); ++j)
        EXPECT_NEAR(rows[0][j], expected[j], 1e-6 * std::fabs(expected[j])) << j;
}

TEST_F(AcSweep, SeriesResonanceAndItsNeighbourhood)
{
    // R 10, L 1m, C 10u: the current is 1/R at f0 and 1/|R + j(wL - 1/wC)| around it.
    Build("FE1 in = 1 @ 0;\nR1 in, a = 10;\nL1 a, b = 1m;\nC1 b = 10u;");
    const double pi = std::acos(-1.0);
    const double f0 = 1.0 / (2.0 * pi * std::sqrt(1e-3 * 10e-6));
    const std::vector<double> frequencies{0.5 * f0, 0.9 * f0, f0, 1.1 * f0, 2.0 * f0};
    ASSERT_TRUE(Sweep({0.0, 0.0, 0, frequencies}, 4, {Across("R1", 0), Across("C1", 0)}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), frequencies.size()) << built->Listing();
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double w = 2.0 * pi * frequencies[i];
        const double reactance = w * 1e-3 - 1.0 / (w * 10e-6);
        const double current = 1.0 / std::hypot(10.0, reactance);
        EXPECT_NEAR(rows[i][1], 10.0 * current, 1e-6 * 10.0 * current) << i;
        EXPECT_NEAR(rows[i][2], current / (w * 10e-6), 1e-6 * current / (w * 10e-6)) << i;
    }
    EXPECT_NEAR(rows[2][1], 1.0, 1e-6);
}

TEST_F(AcSweep, PointRulesAndProgress)
{
    Build(kLowPass);
    struct Case {
        double start;
        double end;
        std::uint32_t count;
        std::vector<double> listed;
        int mode;
        std::vector<double> points;
        std::vector<int> progress;
    };
    const Case cases[] = {
        {0.1, 10.0, 3, {}, 2, {0.1, 1.0, 10.0}, {0, 33, 66}},
        {0.0, 10.0, 3, {}, 3, {0.0, 5.0, 10.0}, {0, 33, 66}},
        {0.0, 10.0, 3, {}, 1, {0.0, 5.0, 10.0}, {0, 33, 66}},
        {1.0, 2.0, 7, {30.0, 10.0, 20.0}, 4, {30.0, 10.0, 20.0}, {0, 33, 66}},
        // One point is the start alone; none lists nothing (no wrap of n - 1).
        {5.0, 50.0, 1, {}, 2, {5.0}, {0}},
        {5.0, 50.0, 1, {}, 3, {5.0}, {0}},
        {5.0, 50.0, 0, {}, 2, {}, {}},
    };
    for (const Case& c : cases) {
        built->listing.str("");
        communicator->positions.clear();
        ASSERT_TRUE(Sweep(SweepRange{c.start, c.end, c.count, c.listed}, c.mode, {Node("out", 0)}));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), c.points.size()) << built->Listing();
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_NEAR(rows[i][0], c.points[i], 1e-12 * c.points[i]) << c.mode << " point " << i;
        EXPECT_EQ(communicator->positions, c.progress);
    }
    // The last logarithmic point is the end up to rounding.
    built->listing.str("");
    ASSERT_TRUE(Sweep({1e3, 1e10, 701, {}}, 2, {Node("out", 0)}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 701u);
    EXPECT_NEAR(rows.back()[0], 1e10, 1e10 * 1e-6);
}

TEST_F(AcSweep, PhaseContinuesAcrossHalfTurns)
{
    // Three RC sections: the output's phase turns by 270 degrees, and the
    // listed phase passes the half turn without a jump of 360.
    Build("FE1 in = 1 @ 0;\nR1 in, a = 1k;\nC1 a = 1u;\nR2 a, b = 1k;\nC2 b = 1u;\nR3 b, out = 1k;\nC3 out = 1u;");
    ASSERT_TRUE(Sweep({1.0, 1e6, 61, {}}, 2, {Node("out", 3)}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 61u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(std::fabs(rows[i][1] - rows[i - 1][1]), 30.0) << i;
    EXPECT_GT(rows.front()[1] - rows.back()[1], 250.0);
}

TEST_F(AcSweep, SingularSystemEndsTheSweepWithItsReport)
{
    // No path to the reference at frequency 0.
    Build("FJ1 a = 1 @ 0;\nC1 a = 1u;\nR1 a, b = 1k;\nC2 b = 1u;");
    ASSERT_TRUE(Sweep({0.0, 0.0, 0, {1.0, 2.0, 0.0, 3.0}}, 4, {Node("a", 0)}));
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_NE(built->Listing().find("is singular - check variable(s)"), std::string::npos) << built->Listing();
}

TEST_F(AcSweep, DecibelsOfZeroNameTheVariable)
{
    Build(std::string(kLowPass) + "\nR9 z = 1k;");
    try {
        Sweep({1.0, 10.0, 3, {}}, 2, {Node("out", 1), Node("z", 1)});
        FAIL() << "no math error";
    } catch (const math_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot evaluate decibels for the zero value of variable: 'DB.z'");
    }
}

TEST_F(AcSweep, InterruptAtAProgressReport)
{
    Build(kLowPass);
    communicator->stopAt = 2;
    EXPECT_THROW(Sweep({1.0, 10.0, 5, {}}, 2, {Node("out", 0)}), qor_utils::user_interrupt);
    EXPECT_EQ(Rows().size(), 2u);
}

// A peer's optimiser on the link: it wants outputs at the frequencies its
// steps lead to.
class OptimisingCommunicator : public CCommunicator {
public:
    OptimisingCommunicator(COutput* output, CSolverDatabase* database, const IOptimCommand* command,
                           std::vector<double> steps_)
        : CCommunicator(nullptr, output, database, nullptr), steps(std::move(steps_)), m_data(database)
    {
        m_activeOptimisation = command;
    }
    bool IsConnected() override { return true; }
    double DebugCommandLoop(ICommDataInterface&, COutput&, bool) override
    {
        visited.push_back(m_data->GetFrequencyRef());
        return next < steps.size() ? steps[next++] : 1e60;
    }

    std::vector<double> steps;
    std::size_t next = 0;
    std::vector<double> visited;

private:
    CSolverDatabase* m_data;
};

TEST_F(AcSweep, OptimiserStepsTheFrequencyAndNothingIsListed)
{
    Build(kLowPass);
    const CAcOptimCommand command;
    struct Case {
        std::vector<double> steps;
        std::vector<double> visited;
    };
    const std::vector<Case> cases = {
        {{1.0, 2.0, 4.0}, {1.0, 2.0, 4.0}},   // the next frequency, 8, is beyond 5 * 1.00001
        {{4.00004}, {1.0, 5.00004}},           // still below the allowance
        {{1.0, 1e60}, {1.0, 2.0}},             // no further point wanted
        {{0.0}, {1.0}},                        // a step that does not advance ends the sweep
        {{-1.0}, {1.0}},
    };
    for (const Case& c : cases) {
        built->listing.str("");
        OptimisingCommunicator optimiser(&built->output, &built->db, &command, c.steps);
        CAcAnalysis analysis(built->output, built->db, optimiser);
        EXPECT_TRUE(analysis.Sweep({1.0, 5.0, 3, {}}, 2, {Node("out", 0)}, "title"));
        EXPECT_EQ(optimiser.visited, c.visited);
        EXPECT_TRUE(Rows().empty()) << built->Listing();
    }
}

}  // namespace
}  // namespace qor_solver
