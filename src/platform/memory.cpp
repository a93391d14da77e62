/*
 * Allocates the emulated megabyte, zero-filled by the value-initializing ().
 */
#include "platform/memory.h"

namespace ravex::platform {

Memory::Memory() : bytes_(new uint8_t[kSize]()) {}

}  // namespace ravex::platform
