// The checker builds and takes apart its files with the program's byte I/O.
#pragma once

#include "support/byte_io.h"

namespace ravex::checker {

using support::ByteReader;
using support::Bytes;
using support::ByteSink;
using support::PutText;
using support::PutU16;
using support::PutU32;
using support::PutU64;
using support::PutU8;

}  // namespace ravex::checker
