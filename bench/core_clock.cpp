// Prints the clock of the core it runs on, in cycles a second, for the scripts that turn a rate
// into cycles, and the core's name.
#include <cstdio>

#include "core_clock.h"

int main() {
    if (std::printf("%.0f %s\n", CoreHz(), CoreName().c_str()) < 0 || std::fflush(stdout) != 0) {
        std::fputs("core_clock: writing the clock failed\n", stderr);
        return 1;
    }
}
