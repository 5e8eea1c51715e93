// Stand-ins for database members that are not built yet.

#include "solver/core/SolverDatabase.h"

namespace qor_solver {

std::string CSolverDatabase::GetStatisticsText()
{
    return {};
}

}  // namespace qor_solver
