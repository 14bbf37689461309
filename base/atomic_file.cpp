#include "base/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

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

// The start of every temporary's name beside `target`: ".NAME.tmp", then the
// writer's process id, "-" and a serial number.
std::string TemporaryPrefix(const std::string& target) {
  return FolderOf(target) + "." + BaseNameOf(target) + ".tmp";
}

// Whether the process `pid` is gone: kill(pid, 0) fails with ESRCH.
bool WriterGone(long pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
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
  const std::string stem = TemporaryPrefix(target_) + std::to_string(::getpid()) + "-";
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
  // With 60000 bytes buffered, 10000 more would pass 65536, so the 60000 are written first and the
  // order is kept.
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
    // A write may take only part of the bytes; done advances and the loop sends the rest.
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
  const std::string prefix = BaseNameOf(TemporaryPrefix(target));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (WriterGone(pid)) std::filesystem::remove(entry.path(), ec);
  }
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

namespace {

constexpr std::string_view kJournalHeader = "geseco replacement of ";

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

// A temporary of the form AtomicFile gives `target`: ".NAME.tmpPID-N" beside it.
bool TemporaryOf(const std::string& temporary, const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  return !BaseNameOf(target).empty() && temporary.size() > prefix.size() &&
         temporary.compare(0, prefix.size(), prefix) == 0 &&
         temporary.find('/', prefix.size()) == std::string::npos;
}

}  // namespace

std::string ReplacementJournal(const std::string& firstPath) {
  return FolderOf(firstPath) + "." + BaseNameOf(firstPath) + ".replacing";
}

void CommitTogether(const std::vector<AtomicFile*>& files, const std::string& journal) {
  for (AtomicFile* file : files) file->Prepare();
  // The journal names each file's temporary and target, absolute, each ended
  // by a zero byte (a file name may hold a line end, never a zero byte).
  std::string text = std::string(kJournalHeader) + std::to_string(::getpid()) + "\n";
  for (const AtomicFile* file : files) {
    text += Absolute(file->temporary_);
    text += '\0';
    text += Absolute(file->target_);
    text += '\0';
  }
  WriteWholeFile(journal, text);
  std::string failed;
  for (AtomicFile* file : files) {
    // After a failed rename the temporaries stay for the journal's reader,
    // which completes the set.
    if (failed.empty() && ::rename(file->temporary_.c_str(), file->target_.c_str()) != 0)
      failed = file->target_;
    file->temporary_.clear();
  }
  if (!failed.empty())
    Fail("cannot replace " + failed + " (the next import or load of it completes the files)");
  ::unlink(journal.c_str());
}

bool CompleteReplacement(const std::string& journal) {
  std::FILE* in = std::fopen(journal.c_str(), "rb");
  if (in == nullptr) return false;
  std::string text;
  char chunk[4096];
  // A journal names a few files; anything much longer is none of ours.
  constexpr size_t kMostJournal = size_t{1} << 20;
  for (size_t n; text.size() <= kMostJournal && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
    text.append(chunk, n);
  std::fclose(in);
  if (text.size() > kMostJournal) return false;
  const size_t lineEnd = text.find('\n');
  if (text.compare(0, kJournalHeader.size(), kJournalHeader) != 0 || lineEnd == std::string::npos)
    return false;
  const long pid = std::strtol(text.c_str() + kJournalHeader.size(), nullptr, 10);
  // This process's own journal is one its failed renames left.
  if (pid != ::getpid() && !WriterGone(pid)) return false;
  std::vector<std::pair<std::string, std::string>> renames;
  for (size_t at = lineEnd + 1; at < text.size();) {
    const size_t end1 = text.find('\0', at);
    const size_t end2 = end1 == std::string::npos ? end1 : text.find('\0', end1 + 1);
    if (end2 == std::string::npos) return false;
    renames.emplace_back(text.substr(at, end1 - at), text.substr(end1 + 1, end2 - end1 - 1));
    at = end2 + 1;
  }
  for (const auto& [temporary, target] : renames)
    if (!TemporaryOf(temporary, target)) return false;
  for (const auto& [temporary, target] : renames)
    if (::access(temporary.c_str(), F_OK) == 0) (void)::rename(temporary.c_str(), target.c_str());
  ::unlink(journal.c_str());
  return true;
}
