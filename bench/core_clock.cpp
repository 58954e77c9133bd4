// Prints the clock of the core it runs on, in cycles a second, for the scripts that turn a rate
// into cycles, and the core's name.
#include <cstdio>

#include "core_clock.h"

int main() {
    std::printf("%.0f %s\n", CoreHz(), CoreName().c_str());
}
