/*
 * Reads and writes the floating-point control register, MXCSR on x86 and FPCR on 64-bit ARM, for a
 * scope object that adds the zero modes on entry and puts the saved word back on exit. On other
 * processors both helpers do nothing.
 */
#include "solver/core/DenormalsAsZero.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace qor_solver {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// MXCSR: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr unsigned kZeroModes = 0x8040;

uint64_t ReadModes() { return _mm_getcsr(); }
void WriteModes(uint64_t modes) { _mm_setcsr(static_cast<unsigned>(modes)); }
#elif defined(__aarch64__)
// FPCR: flush-to-zero (bit 24) treats denormal inputs and results alike.
constexpr uint64_t kZeroModes = uint64_t{1} << 24;

uint64_t ReadModes()
{
    uint64_t modes = 0;
    asm volatile("mrs %0, fpcr" : "=r"(modes));
    return modes;
}
void WriteModes(uint64_t modes) { asm volatile("msr fpcr, %0" : : "r"(modes)); }
#else
constexpr uint64_t kZeroModes = 0;

uint64_t ReadModes() { return 0; }
void WriteModes(uint64_t) {}
#endif

}  // namespace

CDenormalsAsZeroScope::CDenormalsAsZeroScope() : m_saved(ReadModes())
{
    // OR leaves the other control bits, such as the rounding mode, as the thread had them.
    WriteModes(m_saved | kZeroModes);
}

CDenormalsAsZeroScope::~CDenormalsAsZeroScope()
{
    WriteModes(m_saved);
}

}  // namespace qor_solver
