#pragma once

#include <cstdint>

namespace qor_solver {

// Sets the processor's flush-to-zero and denormals-are-zero modes on the
// calling thread while the scope lives, and gives the thread its former
// modes back afterwards. Values below the least normal double (2.2e-308),
// such as the far nodes of a long decaying ladder, then read and compute as
// 0 instead of taking the slow path of denormal arithmetic.
class CDenormalsAsZeroScope {
public:
    CDenormalsAsZeroScope();
    ~CDenormalsAsZeroScope();
    CDenormalsAsZeroScope(const CDenormalsAsZeroScope&) = delete;
    CDenormalsAsZeroScope& operator=(const CDenormalsAsZeroScope&) = delete;

private:
    uint64_t m_saved = 0;
};

}  // namespace qor_solver
