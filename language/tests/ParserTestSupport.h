#pragma once

#include <memory>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/SectionCommands.h"

// Holders of parse results shared by the language tests.

// Ends a parse result at count 0 like its owner would.
struct SafeDeleter {
    void operator()(qor_utils::CSafeObject* object) const
    {
        if (object)
            object->SafeDelete();
    }
};

// Ends a problem at count 0 like its owner would.
struct ProblemDeleter {
    void operator()(CProblemInfo* problem) const
    {
        if (problem)
            problem->SafeDelete();
    }
};
using ProblemPtr = std::unique_ptr<CProblemInfo, ProblemDeleter>;

// Holds a problem at count 0 and ends it like its owner would.
struct Problem {
    explicit Problem(CProblemInfo* problem_) : problem(problem_) {}
    explicit Problem(const std::string& text) : problem(ParseProblemText(text, nullptr)) {}
    ~Problem()
    {
        if (problem)
            problem->SafeDelete();
    }
    Problem(const Problem&) = delete;
    Problem& operator=(const Problem&) = delete;
    CProblemInfo* operator->() const { return problem; }
    CSystemInfo& System() const { return *problem->system; }
    CProblemInfo* problem;
};

inline std::vector<int> Codes(const CSystemInfo& system)
{
    std::vector<int> codes;
    for (const MessageRecord& message : system.messages)
        codes.push_back(message.code);
    return codes;
}

// The kinds of a problem's commands, in order.
inline std::vector<int> Kinds(const CProblemInfo& problem)
{
    std::vector<int> kinds;
    for (const CSectionCommand* command : problem.commands)
        kinds.push_back(command->kind);
    return kinds;
}

// A position of one line from the offsets.
inline TextPosition Range(int from, int to) { return TextPosition(from, to, 1, from); }
