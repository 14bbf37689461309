#include "base/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/guard.h"

bool LineReader::Next(std::string& line) {
  line.clear();
  if (ended_) return false;
  std::streambuf* buf = in_.rdbuf();
  if (!buf || in_.bad()) Fail("the file cannot be read");
  bool any = false;
  for (;;) {
    int c;
    try {
      c = buf->sbumpc();
    } catch (...) {
      Fail("the file cannot be read");
    }
    if (c == std::char_traits<char>::eof()) {
      ended_ = true;
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (c == 26 && ctrlZEnds_) {
      ended_ = true;
      return !line.empty();
    }
    if (c == '\r') {
      // CR LF ends the line; a lone CR is dropped.
      if (buf->sgetc() == '\n') {
        buf->sbumpc();
        return true;
      }
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
}

bool CanOpenForReading(const std::string& path) {
  if (path.empty()) return false;
  // Without O_NONBLOCK a pipe would hold the program until something writes
  // into it; only a regular file is material (not a pipe, a device or a folder).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok;
}
