/*
 * Holds the texts of the analysis set-up and hands them to the shared string table on first
 * request. AnalysisString registers them before it looks up an id, so callers need no start-up
 * step.
 */
#include "vexdesk/analysis/AnalysisStrings.h"

#include <mutex>

#include "utils/StringUtils.h"

namespace vexdesk {

namespace {

// An id declared in the header also needs its entry here to have a text. The {} in the analysis
// number is a placeholder, and AnalysisString takes no value to fill it with.
const utils::StringTableEntry kAnalysisStrings[] = {
    {analysisstr::Submodels, "Submodels:"},
    {analysisstr::AcCaption, "Numerical Frequency Analysis"},
    {analysisstr::NonlinearCaption, "Nonlinear Analysis"},
    {analysisstr::SemisymbolicCaption, "Semisymbolic Analysis"},
    {analysisstr::TooFewPoints, "Number of equidistant points should be 2 at least."},
    {analysisstr::NoHarmonics, "Number of harmonics of Fourier analysis should be positive"},
    {analysisstr::NoPeriod, "Period of Fourier analysis should be positive"},
    {analysisstr::TooFewSamples, "Number of points of Fourier analysis should be greater than or equal to 2"},
    {analysisstr::RangeOrder, "Lower range should be less than upper range"},
    {analysisstr::SyntaxErrors, "Syntax errors detected.\nPlease correct the errors before using this command."},
    {analysisstr::Default, "Default"},
    {analysisstr::Description, "Description"},
    {analysisstr::Parameter, "Parameter"},
    {analysisstr::Type, "Type"},
    {analysisstr::Value, "Value"},
    {analysisstr::AnalysisNumber, "Analysis #{}"},
    {analysisstr::ElementAcross, "Element across variables:"},
    {analysisstr::ElementParameters, "Element parameters:"},
    {analysisstr::ElementThrough, "Element through variables:"},
    {analysisstr::NodesBranches, "Nodes/branches:"},
    {analysisstr::ExternalParameters, "External parameters:"},
    {analysisstr::SolvedVariables, "Solved variables:"},
    {analysisstr::OperatingPoint, "Operating Point"},
    {analysisstr::EvaluatedVariables, "Evaluated variables:"},
    {analysisstr::Events, "Events:"},
    {analysisstr::Variable, "Variable"},
};

}  // namespace

void RegisterAnalysisStrings()
{
    // Threads that arrive during the first registration wait until it is finished, so none looks
    // up an id too early. If the registration throws, the flag stays unset and the next call tries
    // again.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kAnalysisStrings); });
}

std::string AnalysisString(unsigned id)
{
    RegisterAnalysisStrings();
    return utils::LoadStringResource(id);
}

}  // namespace vexdesk
