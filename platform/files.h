#pragma once
// Files as the editor uses them: positional reads and gathered writes on an
// open descriptor, so a file can be read, written over and cut to length
// without ever being truncated to zero or replaced.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vask::platform {

// Owns one open descriptor; closes it when it goes.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  OpenFile(OpenFile&& other) noexcept : descriptor_(other.release()) {}
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  bool isOpen() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  int release();

 private:
  int descriptor_ = -1;
};

// Paths may use '\' as well as '/'.
OpenFile openForReading(std::string_view path);
// Read and write, never truncated. Only regular files are opened; a FIFO or
// device cannot make the open hang.
OpenFile openExistingForUpdate(std::string_view path);
// Read and write, creating the file (mode 0666 less umask) when nothing of
// that name exists; created tells which happened. A dangling symbolic link
// counts as existing: the file it names is created, and created stays false.
OpenFile createOrOpenForUpdate(std::string_view path, bool& created);

// An exclusive advisory lock on the whole file, held until it is closed.
// Does not wait: HeldElsewhere when another process holds a lock on it.
enum class LockAttempt { Locked, HeldElsewhere, Failed };
LockAttempt tryLockExclusive(const OpenFile& file);

// Closes the file. False when the close reports an error: on a network file
// system a failed write can show only here.
bool closeFile(OpenFile& file);

// A second descriptor on the same open file, so it can still be cut back
// after the first one is closed.
OpenFile duplicate(const OpenFile& file);

// False when the name could not be removed.
bool removeFile(std::string_view path);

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
