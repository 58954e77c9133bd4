/*
 * Allocates through AllocateBlock and turns its null into a run-ending error.
 */
#include "runtime/memory.h"

#include "runtime/platform.h"
#include "runtime/process.h"

void* AllocateMemory(std::size_t size) {
    void* block = AllocateBlock(size);
    if (block == nullptr) RaiseRunTimeError(kOutOfMemory);
    return block;
}
