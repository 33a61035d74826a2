#pragma once
// Files as the editor and the undo use them: positional reads and gathered writes on an
// open file, so a file can be read, written over and cut to length
// without ever being truncated to zero or replaced.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/system_path.h"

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
  // The system's own close of an open native_; an error it reports goes
  // unheard here (closeFile is the close that reports).
  static void closeQuietly(std::intptr_t native);
  std::intptr_t native_ = kClosed;
};

// For reading. Only regular files are opened: a FIFO or a device (CON, NUL
// on Windows) is refused, and cannot make the open hang.
OpenFile openForReading(const SystemPath& path);

// Which file an open file is: two names of one file give the same (device
// and inode on POSIX, volume serial number and the 128-bit file id on
// Windows, whose upper half is inodeHigh).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inodeHigh = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// A file to be looked at and never written (what `vask --show` reads of the
// files a record names): opened for reading, links followed, with its
// identity and length; or, not open, why (missing: no file of that name).
struct LookedAtFile {
  OpenFile file;
  FileIdentity identity;
  std::uint64_t length = 0;
  bool missing = false;
  std::string reason;
};
LookedAtFile openToLookAt(const SystemPath& path);

// The reason a name that is no regular file (a folder, a FIFO, a device) is
// not opened, or not read as a .gitignore.
inline constexpr const char* kNotRegularFile = "it is not a regular file";

// HeldElsewhere: another program holds a lease on the file (an NFS server's
// delegation, Samba's oplock), which makes an open fail at once until the
// holder, told by the system, lets go of it: to be tried again.
enum class EditOpen { Opened, ForeignLink, Failed, HeldElsewhere };

// An exclusive lock that other lockers see, held until the file is closed:
// flock's on the whole file on POSIX; on Windows, whose locks are mandatory,
// one on a byte far beyond any content, so that others may still read it.
// Does not wait: HeldElsewhere when another process holds the lock.
enum class LockAttempt { Locked, HeldElsewhere, Failed };

// A file's length, and the bytes its file system has already set aside for
// it (a file grows within that room without asking for more).
struct FileExtent {
  std::uint64_t length = 0;
  std::uint64_t room = 0;
};

struct EditTarget {
  EditOpen outcome = EditOpen::Failed;
  OpenFile file;          // Opened: read and write, never truncated
  FileIdentity identity;  // Opened
  // Opened: the lock is tried before the file is looked at, so that when it
  // is Locked, extent is already what no other program can change.
  LockAttempt lock = LockAttempt::Failed;
  FileExtent extent;
  bool created = false;  // Opened with Missing::Create: the file is new
  bool missing = false;  // Failed: no file of that name (or no folder on its way)
  std::string reason;    // ForeignLink, Failed: why, in words
  // Opened by a check (checkForEditing, checkFoundFile): the file's first
  // bytes, as many of kStartBytes as it has, and its length in extent, so
  // that a file whose encoding the run could not keep is refused before the
  // first edit, and a binary one is told by them (a NUL byte in its first
  // 8 KiB); startError says why they could not be read, if they could not.
  static constexpr std::size_t kStartBytes = 8 * 1024;
  char start[kStartBytes] = {};
  std::size_t startLength = 0;
  std::string startError;
};

// Opens an existing regular file for reading and writing (a file a search
// found is opened with openFoundFile, directory.h), and tries its lock.
// On POSIX a symbolic link is followed only when it belongs to the user
// running the program or to the owner of the file it leads to, so that a link
// planted by someone else never redirects a write; the owner judged is that
// of the file actually opened. On Windows, where only administrators (or
// developer mode) make links, a link is followed like the file it leads to;
// others may go on reading and writing the file meanwhile, but not delete it,
// and a read-only file, or one held open by a program that shares it with
// nobody, cannot be opened.
// With Missing::Create, a name that does not exist is created (on POSIX with
// mode 0666 less umask), as for a new file of a chain, and created says so.
enum class Missing { Fail, Create };
EditTarget openForEditing(const SystemPath& path, Missing missing = Missing::Fail);

// Whether openForEditing would open the file now (outcome Opened, with no
// file open): it is opened the same way, looked at and closed again, without
// a lock, since only an open tells what permissions do not (on POSIX an
// append-only file, a running program, a device mounted over the name, a
// rule judged at open time, a lease; on Windows a file another program holds
// open without sharing it). A name that may be a symbolic link is judged as
// openForEditing judges it.
EditTarget checkForEditing(const SystemPath& path, bool mayBeLink);

// How many files the check of a search's files may keep open for their turns
// (checkFoundFile, directory.h), leaving enough descriptors for everything
// else the program opens; 0 where keeping them open would hold them, as the
// lock taken at the open does on Windows.
std::size_t filesTheCheckMayKeepOpen();

LockAttempt tryLockExclusive(const OpenFile& file);

// Closes the file. False when the close reports an error: on a network file
// system a failed write can show only here.
bool closeFile(OpenFile& file);

// A second descriptor (a handle, on Windows) on the same open file, so it
// can still be cut back after the first one is closed.
OpenFile duplicate(const OpenFile& file);

// Removes the name, given exactly as to openForEditing. False when it could
// not be removed, lastFailure saying why.
bool removeFile(const SystemPath& path);

// A fresh file that nobody else may open, created exclusively with an
// unpredictable name starting with ".vask-": on POSIX in $TMPDIR (or /tmp),
// readable only by this user; on Windows in the folder GetTempPath names
// (TMP, TEMP or the user's own), hidden and temporary, shared with nobody,
// and deletable while it is open.
struct ScratchCreation {
  OpenFile file;
  SystemPath path;     // when created
  std::string folder;  // where it was tried
  std::string error;   // why it could not be created
};
ScratchCreation createPrivateScratchFile();

// Removes what vasks killed or cut off left in that folder: the user's own
// scratch files that no running vask holds, but for those kept for the new
// content they hold.
void removeScratchFilesLeftBehind();

// The scratch file is kept for the new content it holds, named to the user:
// no later start removes it. False when it cannot be marked so.
bool markScratchFileKept(const OpenFile& file);

// An output that takes every write and keeps nothing (/dev/null, NUL on
// Windows), for a rewrite whose result is only looked at, never kept; not
// open when the system refuses it.
OpenFile openDiscardingOutput();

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

// Writes every piece, in order, at the end of the file, wherever another
// program that takes no lock (a logger, a shell's >>) has moved that end
// meanwhile. startedAt: the file's length just before, where the pieces
// begin unless another program appended in between; set before any byte is
// written (left as it was when the length cannot be learned), so that a
// failed append can be cut back to it. False on any error.
bool appendAll(const OpenFile& file, std::span<const std::string_view> pieces, std::uint64_t& startedAt);

// Why the last of the functions above that failed (a read, write, cut, copy,
// close, look at the size or lock) did, in the system's words, and whether
// for want of room: a full disk, a quota, a file-size limit.
struct FailureCause {
  std::string reason;
  bool noRoom = false;
};
FailureCause lastFailure();

}  // namespace vask::platform
