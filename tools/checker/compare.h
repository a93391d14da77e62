// What changed on a drive since the snapshot, sorted into the change batch
// and, with --cure, the restoration request.
#pragma once

#include <functional>
#include <vector>

#include "checker/snapshot.h"
#include "checker/transfer_out.h"

namespace ravex::checker {

struct Comparison {
  std::vector<Item> batch;          // A, D and U items, by name
  std::vector<Item> request;        // U items of changed executables (with --cure)
  std::vector<SidePair> side;       // a display name for each request item
  std::vector<FileEntry> accepted;  // the files of the next snapshot
  int added = 0;
  int deleted = 0;
  int changed = 0;
};

struct CompareRules {
  bool cure = false;
  // Asked only with cure, for changed files.
  std::function<bool(const FileEntry&)> isExecutable;
};

// old and now are both ascending by name; now's entries move into the
// result.  A changed executable that goes into the request keeps its old
// entry in the snapshot, so that it is reported again until it is restored
// or accepted.
Comparison Compare(const std::vector<FileEntry>& old, std::vector<FileEntry>&& now,
                   const CompareRules& rules);

// A B block listing every file as an A item (a million files take no copy
// of their names on the way).
void PutListing(Bytes& out, const std::vector<FileEntry>& files);

// The name to show for a changed executable in the cure module's list.
std::string DisplayName(const FileEntry& before, const FileEntry& after);

}  // namespace ravex::checker
