/*
 * Appends lines to a log file through a large stdio buffer and keeps track of where whole lines
 * end. WriteLocked does the writing for WriteLine and Write, and takes the mutex itself;
 * OpenLocked and DropLocked expect the caller to hold it, as the mutex is not recursive. After a
 * failed write or flush, DropLocked cuts the file back and sets reopen_, so the next write opens
 * the same path again.
 */
#include "base/run_log.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/guard.h"
#include "base/user_interface.h"

void RunLog::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  path_ = path;
  // Cleared before the attempt, so that a failing Open leaves the log closed instead of letting
  // the next write retry.
  reopen_ = false;
  OpenLocked(path);
}

void RunLog::OpenLocked(const std::string& path) {
  std::FILE* f = OpenFile(path);
  if (!f) Fail("cannot open the run log " + path);
  std::setvbuf(f, nullptr, _IOFBF, kBufferSize);
  unflushed_ = 0;
  file_ = f;
  handed_ = 0;
  ends_.clear();
  // The end offset is the base for all line ends; when it is unknown, -1 turns off both their
  // recording and the cut.
  start_ = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  whole_ = start_;
}

void RunLog::DropLocked() noexcept {
  if (file_) {
    // What the failing write left of a line goes: the log ends with the last
    // line the file holds whole. The buffer is dropped first, or closing would
    // write the rest of it.
    const int fd = ::fileno(file_);
    __fpurge(file_);
    struct stat st {};
    if (fd >= 0 && start_ >= 0 && ::fstat(fd, &st) == 0) {
      int64_t cut = whole_;
      // With line ends at 988 and 1026 and a file of 1000 bytes, the cut falls at 988.
      for (int64_t end : ends_)
        if (end <= st.st_size) cut = std::max(cut, end);
      if (cut < st.st_size) {
        const int truncated = ::ftruncate(fd, cut);
        (void)truncated;  // nothing more can be done for the file
      }
    }
    std::fclose(file_);
  }
  file_ = nullptr;
  reopen_ = true;
}

void RunLog::Discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  discard_ = true;
}

void RunLog::WriteLocked(const std::string& text, bool lineEnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (discard_) return;
  // If this opening fails too, reopen_ stays set and the following write tries again.
  if (!file_ && reopen_) OpenLocked(path_);
  if (!file_) Fail("the run log is not open");
  // The buffer goes to the file only between lines, so that a process killed
  // at any moment leaves whole lines behind.
  if (!midLine_ && unflushed_ + text.size() + 2 > kBufferSize && std::fflush(file_) == 0)
    unflushed_ = 0;
  bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  if (ok && lineEnd) ok = std::fwrite("\r\n", 1, 2, file_) == 2;
  if (ok) {
    unflushed_ += text.size() + (lineEnd ? 2 : 0);
    midLine_ = !lineEnd;
    handed_ += static_cast<int64_t>(text.size()) + (lineEnd ? 2 : 0);
    if (lineEnd && start_ >= 0) ends_.push_back(start_ + handed_);
  }
  // A flush that failed above is caught here as well, through the stream's error flag.
  if (!ok || std::ferror(file_)) {
    DropLocked();
    Fail("cannot write to the run log");
  }
}

void RunLog::WriteLine(const std::string& text) {
  WriteLocked(text, true);
}

void RunLog::Write(const std::string& text) {
  WriteLocked(text, false);
}

void RunLog::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ && std::fflush(file_) != 0) {
    DropLocked();
    Fail("cannot write to the run log");
  }
  unflushed_ = 0;
  if (file_ && !ends_.empty()) {
    // All recorded ends are now in the file, so the last one replaces the list.
    whole_ = ends_.back();
    ends_.clear();
  }
}

void RunLog::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  reopen_ = false;
  if (!file_) return;
  const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (!ok) {
    DropLocked();
    // DropLocked has just set it, but a closed log must refuse later writes.
    reopen_ = false;
    Fail("cannot write to the run log");
  }
  std::fclose(file_);
  file_ = nullptr;
}

void RunLog::CloseQuietly() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  reopen_ = false;
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

bool RunLog::IsFileOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_ != nullptr;
}

void WriteMessage(RunLog& log, UserInterface& ui, const std::string& text) {
  if (log.LogOpen) log.WriteLine(text);
  ui.AddLine(Memo::Memo2, text);
}
