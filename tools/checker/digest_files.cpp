#include "checker/digest_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "checker/dos_file.h"

namespace ravex::checker {

namespace {

// Large enough that handing the DOS lock from one thread to the other (it
// wakes the one that waits) costs little beside the reading and digesting of
// a piece; small enough that the piece is still in the core's cache when it
// is digested.
constexpr uint32_t kPiece = 512u << 10;
constexpr uint64_t kLargestDosFile = 0xFFFFFFFFull;
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

class Digester {
 public:
  Digester(platform::Dos& dos, std::vector<DigestJob>& jobs) : dos_(dos), jobs_(jobs) {}

  void Work() {
    std::vector<uint8_t> piece(kPiece);
    for (;;) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= jobs_.size()) break;
      DigestOne(jobs_[i], piece);
      files_.fetch_add(1);
    }
    std::lock_guard<std::mutex> lock(doneLock_);
    ++finished_;
    done_.notify_all();
  }

  // Until `workers` threads have finished, reports progress now and then.
  void Watch(unsigned workers, const ProgressFn& progress, const DigestProgress& totals) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(doneLock_);
    while (!done_.wait_for(lock, kProgressEvery, [&] { return finished_ == workers; })) {
      if (!progress) continue;
      DigestProgress p = totals;
      p.files = files_.load();
      p.bytes = bytes_.load();
      p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      progress(p);
    }
  }

 private:
  void DigestOne(DigestJob& job, std::vector<uint8_t>& piece) {
    int16_t handle = -1;
    const uint8_t mode = platform::kAccessRead | platform::kShareDenyNone;
    {
      std::lock_guard<std::mutex> lock(dosLock_);
      job.error = dos_.Open(job.entry->name, mode, handle);
    }
    if (job.error) return;
    ContentDigest digest;
    std::optional<ContentDigest> older;
    if (job.older) older.emplace(job.older->kind);
    uint64_t total = 0;
    for (;;) {
      uint32_t done = 0;
      {
        std::lock_guard<std::mutex> lock(dosLock_);
        job.error = dos_.Read(handle, piece.data(), kPiece, done);
      }
      if (job.error || done == 0) break;
      total += done;
      // A file that grows past what DOS can describe while it is read is
      // not read to its end.
      if (total > kLargestDosFile) {
        job.error = kErrTooLarge;
        break;
      }
      digest.Add(piece.data(), done);
      if (older) older->Add(piece.data(), done);
      bytes_.fetch_add(done);
    }
    {
      std::lock_guard<std::mutex> lock(dosLock_);
      dos_.Close(handle);
    }
    if (job.error) return;
    job.entry->digest = digest.Finish();
    job.olderHolds = older && older->Finish() == job.older->digest;
  }

  platform::Dos& dos_;
  std::vector<DigestJob>& jobs_;
  std::mutex dosLock_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> files_{0};
  std::atomic<uint64_t> bytes_{0};
  std::mutex doneLock_;
  std::condition_variable done_;
  unsigned finished_ = 0;
};

}  // namespace

void DigestFiles(platform::Dos& dos, std::vector<DigestJob>& jobs, unsigned threads,
                 const ProgressFn& progress) {
  if (jobs.empty()) return;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size()));
  Digester digester(dos, jobs);
  if (threads == 1 && !progress) {
    digester.Work();
    return;
  }
  DigestProgress totals;
  totals.totalFiles = jobs.size();
  for (const DigestJob& j : jobs)
    totals.totalBytes += j.entry->id.Known() ? j.entry->id.size : j.entry->size;
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back([&digester] { digester.Work(); });
  digester.Watch(threads, progress, totals);
  for (std::thread& t : workers) t.join();
}

}  // namespace ravex::checker
