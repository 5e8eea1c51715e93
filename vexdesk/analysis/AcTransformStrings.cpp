/*
 * Holds the texts of the frequency, transform and initial-state dialogs and adds them to the
 * shared string table the first time one is asked for.
 */
#include "vexdesk/analysis/AcTransformStrings.h"

#include <mutex>

#include "utils/StringUtils.h"
#include "vexdesk/analysis/AnalysisStrings.h"

namespace vexdesk {

namespace {

// Each id may appear once with its text; a {} in a text is left for the caller to fill in.
const utils::StringTableEntry kAcTransformStrings[] = {
    {analysisstr::Response, "Response"},
    {analysisstr::TransformNameUsed, "Identifier '{}' has been already used, please\nuse another identifier."},
    {analysisstr::InvalidTransformOutput,
     "The output of the transfer function is invalid. Please select identifier from the Desired Variable list."},
    {analysisstr::InvalidTransformInput,
     "The input of a transfer function is invalid. Please select identifier from the Desired Variable list."},
    {analysisstr::FrequencyPointsNegative, "List of non-negative frequency points expected"},
    {analysisstr::LinearLowerLimitNegative, "Lower limit of frequency characteristics should be non-negative"},
    {analysisstr::LogarithmicLowerLimitNotPositive, "Lower limit of frequency characteristics should be positive"},
    {analysisstr::Coef, "Coef"},
    {analysisstr::Identifier, "Identifier"},
    {analysisstr::Yes, "yes"},
};

}  // namespace

std::string AcTransformString(unsigned id)
{
    // Registration happens once even if several threads ask together, and it is finished before
    // any of them goes on to the lookup, which also serves the shared ids.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kAcTransformStrings); });
    return AnalysisString(id);
}

}  // namespace vexdesk
