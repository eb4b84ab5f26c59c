// The processor's SHA instructions for SHA-256's blocks, where it has them.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace worklane {

// Whether this processor has them (SHA, SSE4.1 and SSSE3).
bool Sha256InstructionsUsed();

// Compresses blocks whole 64-byte blocks at data into state (A to H, as
// the plain code keeps it). Only where Sha256InstructionsUsed().
void Sha256InstructionBlocks(uint32_t state[8], const uint8_t* data, size_t blocks);

}  // namespace worklane
