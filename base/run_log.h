#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class UserInterface;

// The plain-text run log beside the material: single-byte text, CR LF line ends,
// buffered. Lines come from the GUI thread and the learning worker; each call
// holds one lock, so every line stays whole.
class RunLog {
 public:
  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  ~RunLog() { CloseQuietly(); }

  // True from the moment the first successful load set it; never cleared.
  bool LogOpen = false;
  std::string LogFileName;

  // Opens the file for appending (it is created when missing). A failure is a
  // Failure; the log then stays closed and every write fails.
  void Open(const std::string& path);

  // A log that takes every line and keeps none, for runs whose log nobody
  // reads (the folds of a cross-validation): no file is opened.
  void Discard();

  // Writes text and a CR LF. Writing to a closed log, or a failing write, is a
  // Failure. A failing write (or Flush) lets go of the file, and the next write
  // opens it again for appending: once there is room again (a full disk), the
  // log goes on; what was still buffered at the failure is lost, and the file
  // is cut back to its last whole line, so that no line is left half written.
  void WriteLine(const std::string& text);
  // Writes text without a line end.
  void Write(const std::string& text);

  // Hands everything written so far to the file; a failure is a Failure.
  void Flush();
  // Closes the file; a failure to write what was buffered is a Failure (the
  // file is closed all the same).
  void Close();
  void CloseQuietly() noexcept;
  // False as well after a failing write, until the next write opens it again.
  bool IsFileOpen() const;

  // Opens path for appending, giving nullptr on failure; tests put a stream
  // that fails here.
  std::function<std::FILE*(const std::string& path)> OpenFile = [](const std::string& path) {
    return std::fopen(path.c_str(), "ab");
  };

 private:
  void OpenLocked(const std::string& path);
  void WriteLocked(const std::string& text, bool lineEnd);
  // A write failed: the file is let go, to be opened again by the next write.
  void DropLocked() noexcept;

  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;     // of the last Open
  bool reopen_ = false;  // a write failed since: the next one opens path_ again
  bool discard_ = false;
  static constexpr size_t kBufferSize = size_t{1} << 16;
  // Bytes handed to the buffer since it last went to the file.
  size_t unflushed_ = 0;
  bool midLine_ = false;  // the last write ended within a line
  // Where the file ended when it was opened (-1: unknown), the bytes handed
  // to it since, the ends of the lines written since the last flush and the
  // end of the last line known to be in the file whole: a failing write cuts
  // the file back to its last whole line.
  int64_t start_ = -1;
  int64_t handed_ = 0;
  std::vector<int64_t> ends_;
  int64_t whole_ = -1;
};

// Writes one line to the run log when it is open, then adds the line to Memo2.
// It catches nothing: a failing write reaches the caller, and the line does
// not reach Memo2.
void WriteMessage(RunLog& log, UserInterface& ui, const std::string& text);
