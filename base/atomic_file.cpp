#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/guard.h"

namespace {

constexpr size_t kBufferSize = size_t{64} * 1024;

// The file a write to `path` lands in: a link is followed to what it names.
std::string ResolvedTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) Fail("cannot follow the link " + path);
  return resolved;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : target_(ResolvedTarget(path)) {
  if (target_.empty()) Fail("no file name");
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) Fail(target_ + " is no regular file");
  if (exists && ::access(target_.c_str(), W_OK) != 0) Fail(target_ + " may not be written");
  // A name of its own for each temporary, so that two writers never share one.
  static std::atomic<unsigned> serial{0};
  const std::string stem =
      FolderOf(target_) + "." + BaseNameOf(target_) + ".tmp" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = stem + std::to_string(serial++);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
      temporary_.clear();
      Fail("cannot create a temporary file beside " + target_);
    }
  }
  if (exists) {
    // The replacement keeps the target's permissions and, where allowed, its owner.
    (void)::fchown(fd_, st.st_uid, st.st_gid);
    if (::fchmod(fd_, st.st_mode & 07777) != 0) {
      Discard();
      Fail("cannot give the temporary file the permissions of " + target_);
    }
  }
  buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Write(std::string_view text) {
  if (fd_ < 0) Fail("write to a closed file");
  if (buffer_.size() + text.size() > kBufferSize) Drain();
  if (text.size() >= kBufferSize) {
    buffer_.assign(text);
    Drain();
  } else {
    buffer_.append(text);
  }
}

void AtomicFile::Drain() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Discard();
      Fail("cannot write " + target_);
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

void AtomicFile::Prepare(Durability durability) {
  if (prepared_) return;
  if (fd_ < 0) Fail("commit of a closed file");
  Drain();
  const bool synced = durability == Durability::System || ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    Discard();
    Fail("cannot write " + target_);
  }
  prepared_ = true;
}

void AtomicFile::Commit(Durability durability) {
  Prepare(durability);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Discard();
    Fail("cannot replace " + target_);
  }
  temporary_.clear();
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string target = ResolvedTarget(path);
  const std::string folder = FolderOf(target);
  const std::string prefix = "." + BaseNameOf(target) + ".tmp";
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  // readdir is unsafe only on a stream that threads share; this one is the call's own.
  while (const dirent* entry = ::readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Only a writer that is gone: kill(pid, 0) fails with ESRCH.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::unlink((folder + name).c_str());
  }
  ::closedir(dir);
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void WriteWholeFile(const std::string& path, std::string_view text, Durability durability) {
  // A device or a pipe (/dev/null, /dev/stdout, a named pipe) holds no file to
  // replace: it takes the text as it comes.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) Fail(path + ": cannot be opened");
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) Fail(path + ": cannot be written");
    return;
  }
  RemoveStaleTemporaries(path);
  AtomicFile file(path);
  file.Write(text);
  file.Commit(durability);
}

bool SyncToDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}
