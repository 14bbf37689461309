/*
 * Opens the lock file, takes an exclusive flock on it and then writes the process id for others to
 * read. A failure at either step leaves the lock unheld with a reason.
 */
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

FileLock::FileLock(const std::string& path, Wait wait) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    why_ = path + " cannot be opened: " + std::generic_category().message(errno);
    return;
  }
  int locked = -1;
  // A signal can interrupt the wait, which then starts again; a try without waiting is made once.
  do {
    locked = ::flock(fd_, LOCK_EX | (wait == Wait::No ? LOCK_NB : 0));
  } while (locked != 0 && errno == EINTR && wait == Wait::Yes);
  if (locked != 0) {
    const long holder = Holder(path);
    why_ = (holder > 0 ? "process " + std::to_string(holder) : std::string("another process")) +
           " holds " + path;
    return;
  }
  held_ = true;
  const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
  // The file is emptied only under the lock, so a run that fails to get it leaves the holder's id
  // readable.
  if (::ftruncate(fd_, 0) == 0) {
    const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
    (void)written;  // the pid is for the messages only
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

long FileLock::Holder(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  return in >> pid ? pid : 0;
}
