// File operations that report their own failures.  Every file access of the
// program goes through these, so that a failure the user must know about is
// shown exactly once, by the operation that met it; callers only pass the
// result on.  A few operations stay silent because their callers treat the
// failure as an ordinary outcome (a missing file, an attribute probe).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/runtime.h"

namespace ravex::support {

// Catalogue messages of the file operations.
inline constexpr int16_t kMsgOpenForRead = 205;
inline constexpr int16_t kMsgOpenForWrite = 206;
inline constexpr int16_t kMsgFileLength = 207;
inline constexpr int16_t kMsgRead = 208;
inline constexpr int16_t kMsgWrite = 209;
inline constexpr int16_t kMsgSeek = 210;
inline constexpr int16_t kMsgDelete = 211;
inline constexpr int16_t kMsgOpenForModify = 213;
inline constexpr int16_t kMsgSetHidden = 216;
inline constexpr int16_t kMsgClearHidden = 217;
inline constexpr int16_t kMsgGetStamp = 218;
inline constexpr int16_t kMsgSetStamp = 219;
inline constexpr int16_t kMsgSetReadOnly = 220;
inline constexpr int16_t kMsgClearReadOnly = 221;

inline constexpr int16_t kNoHandle = -1;

// The DOS packed time word and date word of a file, as the directory keeps them.
struct FileStamp {
  uint16_t time = 0;
  uint16_t date = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Opens store the handle, or -1, in the caller's handle variable.  Results are
// 0 for success and 1 for failure unless noted.

// Read only, others keep every access.  Silent: a missing file is ordinary.
int16_t OpenForRead(Runtime& rt, std::string_view path, int16_t& handle);
// Read and write with others locked out, after the attributes were set to
// archive only (they are not put back).  Silent.  When the attributes cannot
// be set the handle variable is left untouched.
int16_t OpenForUpdate(Runtime& rt, std::string_view path, int16_t& handle);
// As OpenForUpdate, but a failing open (not the attribute step) shows 213.
int16_t OpenForModify(Runtime& rt, std::string_view path, int16_t& handle);
// Creates or truncates a file with the archive attribute only; 206.
int16_t CreateForWrite(Runtime& rt, std::string_view path, int16_t& handle);
// Creates a file that does not exist yet, with the archive attribute only:
// 0; kAlreadyThere, silent, when an entry of the name exists (it is left
// as it is); 1 with 206 for any other failure.
inline constexpr int16_t kAlreadyThere = 2;
int16_t CreateNewForWrite(Runtime& rt, std::string_view path, int16_t& handle);
// Always 0; the handle variable becomes -1.
int16_t CloseFile(Runtime& rt, int16_t& handle);
// Puts what was written through the handle on the disk; 0, or 1 with the
// write failure shown.
int16_t CommitFile(Runtime& rt, int16_t handle);

// Leaves the file position where it was; length is -1 on failure; 207.
int16_t GetFileLength(Runtime& rt, int16_t handle, int32_t& length);
int16_t GetFileStamp(Runtime& rt, int16_t handle, FileStamp& stamp);        // 218
int16_t SetFileStamp(Runtime& rt, int16_t handle, const FileStamp& stamp);  // 219

// 0 only when exactly n bytes moved.
int16_t ReadExact(Runtime& rt, int16_t handle, void* buffer, uint32_t n);  // 208
int16_t ReadExactQuiet(Runtime& rt, int16_t handle, void* buffer, uint32_t n);
// n = 0 cuts the file at the current position: DOS truncates on a zero-length
// write, and that is how the program shortens a file.
int16_t WriteExact(Runtime& rt, int16_t handle, const void* buffer, uint32_t n);  // 209
// From the start of the file; a position beyond the end is allowed.
int16_t SeekTo(Runtime& rt, int16_t handle, uint32_t position);  // 210

int16_t RemoveFile(Runtime& rt, std::string_view path);  // 211
// The attribute byte, or -1 when it cannot be read (normally: no such file).
int16_t GetAttributes(Runtime& rt, std::string_view path);
int16_t SetAttributes(Runtime& rt, std::string_view path, uint8_t attr);  // silent
// 1 set, 0 clear, -1 attributes not readable.
int16_t IsHidden(Runtime& rt, std::string_view path);
int16_t IsReadOnly(Runtime& rt, std::string_view path);
// The Set operations do not check that the attributes were readable: for a
// missing file the set fails and shows its message.  The Clear operations
// treat a missing file as done.
int16_t SetHidden(Runtime& rt, std::string_view path);      // 216
int16_t ClearHidden(Runtime& rt, std::string_view path);    // 217
int16_t SetReadOnly(Runtime& rt, std::string_view path);    // 220
int16_t ClearReadOnly(Runtime& rt, std::string_view path);  // 221

}  // namespace ravex::support
