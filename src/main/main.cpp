/*
 * Resets the program's state before RunProgram runs the game loop.
 */
#include "main/main_loop.h"
#include "runtime/process.h"

int main() {
    ResetProgramState();
    RunProgram(MainLoop);
}
