// Whole-file reads and crash-safe writes used by every file the host owns.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "lib/errors.h"

namespace harvel {

// A descriptor closed on every path out; it moves, never copies.
struct Fd {
  int fd = -1;
  explicit Fd(int d) : fd(d) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd();
};

// The file's bytes, or the OS error text.
Result<std::string> read_file(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `path`, syncs it, renames it over
// `path` and syncs the folder. On failure `path` is untouched and the temporary
// file is removed. The temporary name, `<name>.tmp-XXXXXX`, is new each time:
// never a file of the user's, nor one another writer is using.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// True for a temporary name of `write_file_atomic` for `name`, left by a killed writer.
bool is_atomic_write_leftover(std::string_view file_name, std::string_view name);

// An exclusive lock on a file, held until the object is destroyed.
class FileLock {
 public:
  // Creates `path` when missing and locks it without waiting; "busy" when another
  // holder has it, else the OS error text.
  static Result<FileLock> take(const std::filesystem::path& path);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

inline constexpr const char* kLockBusy = "busy";

// Copies the bytes of `from` into `to` (created or truncated) with a read/write loop,
// so a failure keeps the system's own error text ("No space left on device (os error 28)").
Result<void> copy_file_bytes(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `path` to the first free name of `<path><suffix>`, `<path><suffix>.1`,
// `<path><suffix>.2`, … without ever replacing a file; gives the new path, or the OS error text.
Result<std::filesystem::path> keep_aside(const std::filesystem::path& path, std::string_view suffix);

// Followed by the folder (in full), ": " and the system's reason.
inline constexpr const char* kFolderUnwritable = "cannot create or write the folder ";
// The name of the file that proves a folder writable, `<name>.tmp-XXXXXX` like
// the temporary files of atomic writes, so a killed writer's leftover is known.
inline constexpr const char* kWriteProbe = "write-probe";

// Checks that a file can be written in `dir` (one is created and removed),
// creating it first when `create`: a folder that cannot be written (missing,
// read-only, another user's, a file in its place) is named before any file is
// begun there. Else kFolderUnwritable, the folder in full and the system's text.
Result<void> folder_writable(const std::filesystem::path& dir, bool create);

// fsync of a file or folder by path.
Result<void> sync_path(const std::filesystem::path& path);

// Removes the file's name at once and gives its blocks back on a background thread:
// freeing a large file's pages takes tens of milliseconds the caller need not wait for.
// Gives false (and the OS error in `ec`) when the name could not be removed.
bool remove_file_free_later(const std::filesystem::path& path, std::error_code& ec);

}  // namespace harvel
