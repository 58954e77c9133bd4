// The clock of the core a benchmark runs on, as it runs: a chain of dependent additions of a
// register, one a cycle. Neither the time-stamp counter nor the nominal rate tells it: on the AMD
// EPYC whose bounds the benchmarks show, the TSC reads 2.1 GHz where the core runs at about 3.6.
// The added value is a register, not a constant: Intel's cores since Golden Cove fold additions
// of a constant while renaming, and ran a chain of them at 14 a cycle.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Seconds of this thread's own time on a core: a shared machine's other load does not count.
inline double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of the whole process's own time on its cores, every thread's summed.
inline double ProcessSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Cycles a second of the core this thread runs on: the best of three runs of about a quarter of
// a second each, in the thread's own time.
inline double CoreHz() {
    constexpr std::uint64_t kRounds = 10'000'000;  // of 100 dependent additions each
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        std::uint64_t sum = 0;
        const std::uint64_t one = 1;
        const double began = ThreadSeconds();
        for (std::uint64_t round = 0; round < kRounds; ++round)
            asm volatile(".rept 100\n\taddq %1, %0\n\t.endr" : "+r"(sum) : "r"(one));
        best = std::max(best, static_cast<double>(kRounds * 100) / (ThreadSeconds() - began));
    }
    return best;
}

// The core's name as its maker gives it, for the figures' reader: the bounds beside them were
// counted for one core.
inline std::string CoreName() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned regs[12];
    for (unsigned leaf = 0; leaf < 3; ++leaf)
        if (!__get_cpuid(0x80000002 + leaf, &regs[4 * leaf], &regs[4 * leaf + 1],
                         &regs[4 * leaf + 2], &regs[4 * leaf + 3]))
            return "unknown";
    char brand[sizeof regs + 1] = {};
    std::memcpy(brand, regs, sizeof regs);
    std::string name = brand;
    name.erase(0, name.find_first_not_of(' '));
    // A virtual machine may give a name of no model: the family and model tell the core.
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        unsigned family = eax >> 8 & 0xF, model = eax >> 4 & 0xF;
        if (family == 0xF) family += eax >> 20 & 0xFF;
        if (family == 0x6 || family >= 0xF) model |= (eax >> 16 & 0xF) << 4;
        name += ", family " + std::to_string(family) + " model " + std::to_string(model);
    }
    return name;
#else
    return "unknown";
#endif
}
