#pragma once

// qorOpt: an optimisation written in MATLAB drives a solver through its
// command channel, one subcommand per call.

#include <string>
#include <vector>

#include "matlab/MexArguments.h"
#include "matlab/SolverConnection.h"

namespace qor_mex {

// The command as the entry point calls it; argument errors throw, failures
// of a subcommand are printed and the call returns normally.
std::vector<MexValue> DispatchOptCommand(int nlhs, const std::vector<const IMexArray*>& arguments,
                                         IMexConsole& console);

// The values with all the digits a double needs, in the classic locale, ","
// between them: a finite-difference step of an optimiser must reach the
// solver.
std::string FormatValueList(const std::vector<double>& values);
// A whole field read as a number in the classic locale (blanks around it
// allowed); NaN when it is not one.
double ParseValue(const std::string& field);

SolverConnectionHandle OptInit(const std::string& file, IMexConsole& console);
void OptExit(SolverConnectionHandle handle, IMexConsole& console);
// getParameterNames or getOutputNames counted. A failure throws: the
// solver's refusal (the connection stays), or a failed exchange (the
// connection has closed).
std::uint32_t OptGetInputCount(SolverConnectionHandle handle);
std::uint32_t OptGetOutputCount(SolverConnectionHandle handle);
// The sum of the squared errors; NaN after a printed failure, such as an
// evaluation the solver could not run (its reason is printed and the
// connection stays). Parameters that are NaN or infinite, or too many for
// one line of the solver, are refused before anything is sent; a number of
// them other than the problem's is refused before any is set.
double OptEvaluateErrorNorm(SolverConnectionHandle handle, const std::vector<double>& values, IMexConsole& console);
// Every scale; none after a printed failure.
std::vector<double> OptGetParameterScales(SolverConnectionHandle handle, IMexConsole& console);

}  // namespace qor_mex
