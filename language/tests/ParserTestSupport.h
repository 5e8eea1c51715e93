#pragma once

#include <memory>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"

// Holders of parse results shared by the language tests.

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
