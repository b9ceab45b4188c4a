#include "dsp/VectorMath.h"

#include <atomic>

namespace korvex::vectorised
{
namespace
{
InstructionSet detect() noexcept
{
    // The compiler's check also asks the operating system whether it saves the
    // wide registers, without which AVX cannot be used.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? InstructionSet::avx2 : InstructionSet::sse2;
}

// Found when the module loads, so the audio thread never runs a first-use initialisation.
const InstructionSet best = detect();
std::atomic<InstructionSet> chosen{best};
} // namespace

InstructionSet bestAvailable() noexcept { return best; }

InstructionSet active() noexcept { return chosen.load (std::memory_order_relaxed); }

void setActive (InstructionSet set) noexcept
{
    if (set == InstructionSet::sse2 || best == InstructionSet::avx2)
        chosen.store (set, std::memory_order_relaxed);
}

const Kernels& kernelsFor (InstructionSet set) noexcept
{
    return set == InstructionSet::avx2 ? detail::avx2Kernels() : detail::sse2Kernels();
}

const Kernels& kernels() noexcept { return kernelsFor (active()); }
} // namespace korvex::vectorised
