#pragma once
// Files as the editor uses them: positional reads and gathered writes on an
// open file, so a file can be read, written over and cut to length
// without ever being truncated to zero or replaced.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vask::platform {

// Owns one open file of the system (a descriptor, or a handle); closes it when
// it goes. What it holds is the platform's business alone: only the platform's
// own sources reach it, through FileAccess, which they define.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(OpenFile&& other) noexcept : native_(other.native_) { other.native_ = kClosed; }
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  bool isOpen() const { return native_ != kClosed; }

 private:
  friend struct FileAccess;
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t native_ = kClosed;
};

// Paths are as typed; toSystemPath (system_path.h) turns them into the system's.
OpenFile openForReading(std::string_view path);
// Read and write, never truncated. Only regular files are opened; a FIFO or
// device cannot make the open hang.
OpenFile openExistingForUpdate(std::string_view path);
// The same, creating the file (mode 0666 less umask) when it is missing.
OpenFile openOrCreateForUpdate(std::string_view path);

// A fresh file only this user can read, with an unpredictable name starting
// with '.', in $TMPDIR (or /tmp). Its path goes to createdPath.
OpenFile createPrivateScratchFile(std::string& createdPath);

// Bytes read (0 at the end of the file), or -1 on an error.
std::int64_t readAt(const OpenFile& file, char* buffer, std::size_t capacity, std::uint64_t offset);
// Fills as much of the buffer as the file holds from offset; -1 on an error.
std::int64_t readFullyAt(const OpenFile& file, char* buffer, std::size_t capacity, std::uint64_t offset);

// Writes every piece, in order, from offset. False on any error or short write.
bool writeAllAt(const OpenFile& file, std::span<const std::string_view> pieces, std::uint64_t offset);

bool truncateTo(const OpenFile& file, std::uint64_t length);

// Copies length bytes of from, starting at fromOffset, over to at toOffset;
// inside the kernel where it can. copied tells how far it got, also on failure.
enum class CopyOutcome { Done, EndOfSource, ReadFailed, WriteFailed };
CopyOutcome copyRange(const OpenFile& from, std::uint64_t fromOffset, const OpenFile& to, std::uint64_t toOffset,
                      std::uint64_t length, std::uint64_t& copied);

// -1 on an error.
std::int64_t sizeOf(const OpenFile& file);

}  // namespace vask::platform
