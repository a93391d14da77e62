// Feeds arbitrary bytes to the checker's readers of its own earlier files:
// the snapshot of a drive (first byte even) and the TransferFile it left
// (first byte odd).  Both lie on the user's disk and may be damaged.  A
// snapshot that is accepted must come back the same through its writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "checker/snapshot.h"
#include "checker/transfer_out.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ravex::checker::Bytes bytes(data + 1, data + size);
  if (data[0] % 2 == 0) {
    ravex::checker::Snapshot snapshot;
    if (!ravex::checker::DecodeSnapshot(bytes, 'C', snapshot)) return 0;
    ravex::checker::Snapshot again;
    if (!ravex::checker::DecodeSnapshot(ravex::checker::EncodeSnapshot(snapshot), 'C', again) ||
        again.state != snapshot.state || again.files != snapshot.files) {
      std::abort();
    }
  } else {
    ravex::checker::ExistingTransfer transfer;
    ravex::checker::ParseTransfer(bytes, transfer);
  }
  return 0;
}
