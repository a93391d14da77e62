// Reads and digests the files that need it, on all the machine's cores.
// Each file is read once, in large pieces; the DOS services are used by one
// thread at a time and the digests made outside that lock, so the cores
// share the digesting, which is the costly part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "checker/snapshot.h"
#include "platform/dos.h"

namespace ravex::checker {

struct DigestJob {
  FileEntry* entry = nullptr;  // its name is read; its digest is set
  // The file's entry in an older format's snapshot, or null: the bytes are
  // also digested with the kind of digest it recorded, and olderHolds says
  // whether they still give the digest it recorded.  (A job per file of the
  // drive: it is kept small.)
  FileEntry* older = nullptr;
  bool olderHolds = false;
  uint16_t error = 0;  // a DOS error: the digest is not made
};

struct DigestProgress {
  std::size_t files = 0;
  std::size_t totalFiles = 0;
  uint64_t bytes = 0;
  uint64_t totalBytes = 0;
  double seconds = 0;  // since the digesting began
};
// Called on the caller's thread a few times a second while files are read,
// and never after DigestFiles returns.
using ProgressFn = std::function<void(const DigestProgress&)>;

// threads 0: one per core.  The results are in the jobs, in their order.
void DigestFiles(platform::Dos& dos, std::vector<DigestJob>& jobs, unsigned threads,
                 const ProgressFn& progress);

}  // namespace ravex::checker
