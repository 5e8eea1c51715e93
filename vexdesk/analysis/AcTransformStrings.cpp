#include "vexdesk/analysis/AcTransformStrings.h"

#include <mutex>

#include "utils/StringUtils.h"

namespace vexdesk {

namespace {

const utils::StringTableEntry kStrings[] = {
    {397, "Submodels:"},
    {401, "Response"},
    {3150, "Numerical Frequency Analysis"},
    {3153, "Semisymbolic Analysis"},
    {3160, "Identifier '{}' has been already used, please\nuse another identifier."},
    {3162, "Number of equidistant points should be 2 at least."},
    {3168, "Lower range should be less than upper range"},
    {3169, "The output of the transfer function is invalid. Please select identifier from the Desired Variable "
           "list."},
    {3170, "The input of a transfer function is invalid. Please select identifier from the Desired Variable "
           "list."},
    {3172, "List of non-negative frequency points expected"},
    {3173, "Lower limit of frequency characteristics should be non-negative"},
    {3176, "Lower limit of frequency characteristics should be positive"},
    {3181, "Coef"},
    {3184, "Description"},
    {3186, "Identifier"},
    {3202, "Value"},
    {3207, "Element across variables:"},
    {3210, "Element through variables:"},
    {3218, "Solved variables:"},
    {3228, "yes"},
    {3286, "Variable"},
};

}  // namespace

void RegisterAcTransformStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

}  // namespace vexdesk
