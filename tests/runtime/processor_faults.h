// Processor faults that the program's own logic never causes, each in a procedure of its own
// so that a report can name the faulting one: for the tests of the run-time error path.
#pragma once

#include <cstdint>

[[gnu::noipa]] inline void TouchUnmappedMemory() {
    volatile std::uintptr_t unmapped = 64;
    *reinterpret_cast<volatile int*>(unmapped) = 1;
}

inline void AccessViolation() {
    TouchUnmappedMemory();
}

[[gnu::noipa]] inline void DivideByZero() {
    asm volatile("xor %%edx, %%edx\n\txor %%ecx, %%ecx\n\tmov $1, %%eax\n\tdiv %%ecx" ::
                     : "eax", "ecx", "edx");
}

inline void IntegerDivision() {
    DivideByZero();
}

inline volatile bool keepRecursing = true;

[[gnu::noipa]] inline int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return keepRecursing ? Recurse(depth + 1) + frame[0] : 0;
}

inline void StackOverflow() {
    Recurse(0);
}
