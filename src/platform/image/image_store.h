// The bytes of a disk image: a host file (locked while this program uses it)
// or a buffer in memory (fuzzing, and the tests that stop a write half-way).
// Offsets are bytes from the start of the image file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ravex::platform::image {

class ImageStore {
 public:
  virtual ~ImageStore() = default;
  virtual uint64_t Size() const = 0;
  // False on a host I/O error or a range past the end.
  virtual bool ReadAt(uint64_t offset, void* data, std::size_t count) = 0;
  virtual bool WriteAt(uint64_t offset, const void* data, std::size_t count) = 0;
  virtual bool Sync() = 0;
  virtual bool Writable() const = 0;
};

class MemoryStore final : public ImageStore {
 public:
  explicit MemoryStore(std::vector<uint8_t> bytes, bool writable = true)
      : bytes_(std::move(bytes)), writable_(writable) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* data, std::size_t count) override;
  bool WriteAt(uint64_t offset, const void* data, std::size_t count) override;
  bool Sync() override { return true; }
  bool Writable() const override { return writable_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // Called before every write with its range; returning false makes the
  // write fail as a dead disk would (and every one after it).
  std::function<bool(uint64_t offset, std::size_t count)> beforeWrite;

 private:
  std::vector<uint8_t> bytes_;
  bool writable_;
  bool dead_ = false;
};

// One image file seen by several drives (the partitions of one hard disk):
// each drive holds its own view of the one locked file.
class SharedStore final : public ImageStore {
 public:
  explicit SharedStore(std::shared_ptr<ImageStore> file) : file_(std::move(file)) {}
  uint64_t Size() const override { return file_->Size(); }
  bool ReadAt(uint64_t offset, void* data, std::size_t count) override {
    return file_->ReadAt(offset, data, count);
  }
  bool WriteAt(uint64_t offset, const void* data, std::size_t count) override {
    return file_->WriteAt(offset, data, count);
  }
  bool Sync() override { return file_->Sync(); }
  bool Writable() const override { return file_->Writable(); }

 private:
  std::shared_ptr<ImageStore> file_;
};

// Why an image file could not be opened, for the line on standard error.
struct OpenImageResult {
  std::unique_ptr<ImageStore> store;
  std::string error;  // set when store is null
};

// Opens and locks an image file (flock and a record lock over the whole
// file): exclusive for a writable drive, shared for a write-protected drive, so that an emulator
// holding the image keeps us out and we keep it out.  A file we may not write gives a
// write-protected store.
OpenImageResult OpenImageFile(const std::string& path, bool readOnly);

// Whether a host path names an image file rather than a directory.
bool IsImageFile(const std::string& path);

}  // namespace ravex::platform::image
