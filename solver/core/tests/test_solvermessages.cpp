/*
 * Pins the solver's numbered messages: their texts, the numbers without one, the class each range
 * of numbers belongs to, and how COutput lists and counts them. The number links these parts,
 * since it selects both the text and the class, and the class shows in the mark and severity word
 * of the listed line.
 */
#include "solver/core/SolverMessages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "solver/core/Output.h"

using namespace qor_solver;

TEST(SolverMessages, TextsKeepTheirSpellingAndBlanks)
{
    struct Case {
        int number;
        const char* text;
    };
    // Texts must match character for character, including odd spellings and runs of blanks, so
    // tidying the table alone makes this test fail. The {} places are still unfilled here.
    const Case cases[] = {
        {0, "Line"},
        {5, "List of desired variables cannot be changed during a HOLD session, PRINT comannd ignored"},
        {8, "'{}': cannot evaluate higher derivatives, assuming zero"},
        {10, "Evaluation of transfer function '{}' failed, expression '{}' ignored"},
        {12, "Errors detected in input file:"},
        {13, "Error: {}"},
        {19, "The system of implicit equations formed by MORVEX is singular - check variable(s) {}"},
        {30, "The period should be posistive"},
        {31, "Failed to load the last solution\n{}"},
        {32, "Failed to save the last solution\n{}"},
        {34, "Cannot evaluate decibels for the zero value of variable: '{}'"},
        {35, "The system of implicit equations is singular by its values: no pivot of variable(s) {} exceeds PIVOT = {}, "
             "though its structure is sound"},
        {42, "Program MORVEX started on {}"},
        {45, "Number of errors: {}, Number of warnings: {}"},
        {53, "Steady-state component"},
        {56, "Number of nodes:      {}"},
        {57, "Number of implicit equations:  {}"},
        {58, "Statistics: {} steps, {} rejected steps, {} iterations"},
        {62, "Execution was interrupted on user's request"},
        {65, "      Order    Coeffitient"},
        {68, "   Coeffitients:"},
        {74, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSolverMessage(c.number), c.text) << "message " << c.number;
    EXPECT_EQ(GetSolverMessage(49), "Order");
    EXPECT_EQ(GetSolverMessage(49), GetSolverMessage(72));
}

TEST(SolverMessages, UnusedAndOutsideNumbersAreEmpty)
{
    // Gaps in the numbering and numbers outside the table, negative ones included, give an empty
    // text instead of failing.
    for (int number : {1, 11, 14, 33, 37, 41, 46, 47, -1, 75, 1000})
        EXPECT_EQ(GetSolverMessage(number), "") << number;
    int used = 0;
    // The total catches a text gained or lost at a number not listed above, so 64 has to change
    // together with the table.
    for (int number = 0; number < SolverMessageCount; ++number)
        used += GetSolverMessage(number).empty() ? 0 : 1;
    EXPECT_EQ(used, 64);
}

TEST(SolverMessages, NumberDecidesTheClass)
{
    // The checks sit on the borders of the ranges: up to 10 a warning, 11 and 12 an error, from 13
    // a run-time error. Number 11 has a class although its text is empty.
    EXPECT_EQ(ClassOfSolverMessage(0), SolverMessageClass::Warning);
    EXPECT_EQ(ClassOfSolverMessage(10), SolverMessageClass::Warning);
    EXPECT_EQ(ClassOfSolverMessage(11), SolverMessageClass::Error);
    EXPECT_EQ(ClassOfSolverMessage(12), SolverMessageClass::Error);
    EXPECT_EQ(ClassOfSolverMessage(13), SolverMessageClass::RunTimeError);
    EXPECT_EQ(ClassOfSolverMessage(74), SolverMessageClass::RunTimeError);
}

TEST(SolverMessages, ListingMessagesCarryMarkSeverityAndCount)
{
    std::ostringstream stream;
    {
        // The inner block destroys the output before the stream is read, so the comparison sees
        // its final state.
        COutput output(stream, false);
        output.WriteMessage(6);
        output.WriteMessage(15);
        output.WriteMessage(12);
        output.WriteMessage(7).Arg(10);
        // Messages 6 and 7 are the two warnings; 15 and 12 are the two errors, as run-time errors
        // share the error count.
        EXPECT_EQ(output.GetWarningCount(), 2);
        EXPECT_EQ(output.GetErrorCount(), 2);
        // Plain text of a message number is not a listing message.
        output.WriteText(GetSolverMessage(13));
        EXPECT_EQ(output.GetErrorCount(), 2);
    }
    EXPECT_EQ(stream.str(),
              "?Warning: No convergence\n"
              "!Run-time error: The number of implicit equations is larger than the number of solved variables\n"
              "!Error: Errors detected in input file:\n"
              "?Warning: Too many variables to print, their number is truncated to 10\n"
              "Error: {}");
}
