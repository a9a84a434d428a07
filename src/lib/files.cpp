#include "lib/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "lib/utf8.h"

namespace harvel {
namespace fs = std::filesystem;
Fd::~Fd() {
  if (fd >= 0) ::close(fd);
}

namespace {

// Creates a file in `dir` and removes it; gives the OS error text.
Result<void> probe_writable(const fs::path& dir) {
  std::string name = (dir / (std::string(kWriteProbe) + ".tmp-XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return err_text(os_error_text(errno));
  ::close(fd);
  // Another start may have taken it for a leftover already.
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) return err_text(os_error_text(errno));
  return {};
}

// The refusal for `dir`, named in full: a relative folder is the working folder's.
std::string unwritable(const fs::path& dir, const std::string& reason) {
  std::error_code ec;
  const fs::path full = fs::absolute(dir, ec);
  return kFolderUnwritable + utf8_lossy((ec ? dir : full).native()) + ": " + reason;
}

}  // namespace

Result<void> folder_writable(const fs::path& dir, bool create) {
  std::error_code ec;
  if (create) fs::create_directories(dir, ec);
  // A file in the way is "File exists", whatever the library reports for it.
  if (std::error_code is_dir_ec; !fs::is_directory(dir, is_dir_ec) && fs::exists(dir, is_dir_ec))
    return err_text(unwritable(dir, os_error_text(EEXIST)));
  if (ec) return err_text(unwritable(dir, os_error_text(ec)));
  if (auto written = probe_writable(dir); !written) return err_text(unwritable(dir, written.error()));
  return {};
}

Result<std::string> read_file(const fs::path& path) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return err_text(os_error_text(errno));
  std::string out;
  // Read into room of the file's size: growing as it reads would hold up to twice that at once.
  if (struct stat st; ::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err_text(os_error_text(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

namespace {

// rename() that fails with EEXIST instead of replacing `to`; where the file system
// lacks RENAME_NOREPLACE, a hard link and an unlink do the same.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

Result<void> copy_file_bytes(const fs::path& from, const fs::path& to) {
  Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return err_text(os_error_text(errno));
  Fd out{::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (out.fd < 0) return err_text(os_error_text(errno));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err_text(os_error_text(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out.fd, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return err_text(os_error_text(errno));
      done += w;
    }
  }
  return {};
}

Result<fs::path> keep_aside(const fs::path& path, std::string_view suffix) {
  for (unsigned n = 0;; ++n) {
    fs::path aside = path;
    aside += std::string(suffix);
    if (n) {
      aside += ".";
      aside += std::to_string(n);
    }
    int code = rename_no_replace(path, aside);
    if (code == 0) {
      (void)sync_path(path.has_parent_path() ? path.parent_path() : fs::path("."));
      return aside;
    }
    if (code != EEXIST) return err_text(os_error_text(code));
  }
}

Result<void> sync_path(const fs::path& path) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return err_text(os_error_text(errno));
  if (::fsync(f.fd) != 0) return err_text(os_error_text(errno));
  return {};
}

bool remove_file_free_later(const fs::path& path, std::error_code& ec) {
  ec.clear();
  // Held open, the file outlives its name; the last close is what frees it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fs::remove(path, ec);
  if (::unlink(path.c_str()) != 0) {
    ec.assign(errno, std::generic_category());
    ::close(fd);
    return false;
  }
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
  return true;
}

Result<void> write_file_atomic(const fs::path& path, std::string_view bytes) {
  std::string temp = path.string() + ".tmp-XXXXXX";
  auto fail = [&](int code) -> Result<void> {
    ::unlink(temp.c_str());
    return err_text(os_error_text(code));
  };
  {
    Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
    if (f.fd < 0) return err_text(os_error_text(errno));
    // mkostemp makes the file private; give it the mode the program's files always had.
    if (::fchmod(f.fd, 0644) != 0) return fail(errno);
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(f.fd) != 0) return fail(errno);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  (void)sync_path(folder);  // the rename is done; a folder that refuses fsync loses nothing here
  return {};
}

bool is_atomic_write_leftover(std::string_view file_name, std::string_view name) {
  std::string stem = std::string(name) + ".tmp-";
  return file_name.size() == stem.size() + 6 && file_name.starts_with(stem);
}

Result<FileLock> FileLock::take(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return err_text(os_error_text(errno));
  FileLock lock(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return err_text(kLockBusy);
    return err_text(os_error_text(errno));
  }
  return lock;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace harvel
