#pragma once

#include <string>

// An advisory lock on a file (flock) held for the life of the value, so that
// two runs writing the same results take turns. The lock file holds the
// process id of its holder; it stays behind when the lock goes (removing it
// could let a third run lock a file nobody else sees).
class FileLock {
 public:
  enum class Wait { Yes, No };

  // Locks `path` (creating it): with Wait::Yes until the holder lets go, with
  // Wait::No only when nobody holds it. Held() says which.
  FileLock(const std::string& path, Wait wait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return held_; }
  // Why the lock is not held: the file cannot be opened, or "process P
  // holds PATH".
  const std::string& Why() const { return why_; }
  // The process id written in the file by its holder; 0 when none is known.
  static long Holder(const std::string& path);

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string why_;
};
