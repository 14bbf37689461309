#include "base/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "base/guard.h"

namespace {

// A stream buffer whose characters read ahead can be looked at in place.
class ScanBuffer : public std::streambuf {
 public:
  // The characters read ahead and not taken yet.
  const char* Ahead() const { return gptr(); }
  const char* AheadEnd() const { return egptr(); }
  // Takes n of them.
  void Take(size_t n) { gbump(static_cast<int>(n)); }
  // Reads at most `most` characters into `to`: those read ahead, or else the
  // next ones; 0 at the end. Nothing is taken when it throws.
  virtual size_t ReadInto(char* to, size_t most) {
    if (gptr() == egptr() && underflow() == traits_type::eof()) return 0;
    const size_t n = std::min(most, static_cast<size_t>(egptr() - gptr()));
    std::memcpy(to, gptr(), n);
    Take(n);
    return n;
  }
};

}  // namespace

bool LineReader::Next(std::string& line, size_t keep) {
  line.clear();
  length_ = 0;
  if (ended_) return false;
  std::streambuf* buf = in_.rdbuf();
  if (!buf || in_.bad()) Fail("the file cannot be read");
  auto* scan = dynamic_cast<ScanBuffer*>(buf);
  bool any = false;
  for (;;) {
    // The characters read ahead up to the first that ends or changes the
    // line are taken at once; that one, and each read ahead anew, below.
    if (scan != nullptr) {
      const char* from = scan->Ahead();
      const char* to = scan->AheadEnd();
      if (from < to) {
        const auto* end = static_cast<const char*>(std::memchr(from, '\n', to - from));
        const char* stop = end != nullptr ? end : to;
        if (const auto* cr = static_cast<const char*>(std::memchr(from, '\r', stop - from)))
          stop = cr;
        if (ctrlZEnds_)
          if (const auto* z = static_cast<const char*>(std::memchr(from, 26, stop - from)))
            stop = z;
        const auto n = static_cast<size_t>(stop - from);
        if (n > 0) {
          any = true;
          if (length_ < keep) line.append(from, std::min(n, keep - length_));
          length_ += n;
          scan->Take(n);
        }
      }
    }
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
      return length_ > 0;
    }
    if (c == '\r') {
      // CR LF ends the line; a lone CR is dropped.
      if (buf->sgetc() == '\n') {
        buf->sbumpc();
        return true;
      }
      continue;
    }
    if (length_++ < keep) line.push_back(static_cast<char>(c));
  }
}

size_t ReadSome(std::istream& in, char* to, size_t most) {
  std::streambuf* buf = in.rdbuf();
  if (!buf || in.bad()) Fail("the file cannot be read");
  try {
    if (auto* scan = dynamic_cast<ScanBuffer*>(buf)) return scan->ReadInto(to, most);
    // Asking for no more than the buffer holds leaves a failing read to sgetc,
    // before any character is taken.
    std::streamsize ready = buf->in_avail();
    if (ready <= 0) {
      if (buf->sgetc() == std::char_traits<char>::eof()) return 0;
      ready = buf->in_avail();
      if (ready <= 0) {
        *to = static_cast<char>(buf->sbumpc());
        return 1;
      }
    }
    return static_cast<size_t>(buf->sgetn(to, std::min(ready, static_cast<std::streamsize>(most))));
  } catch (...) {
    Fail("the file cannot be read");
  }
}

// A read-only stream buffer over an open descriptor, which it closes.
class InputFile::Buffer : public ScanBuffer {
 public:
  explicit Buffer(int fd) : fd_(fd), data_(size_t{64} * 1024) {}
  ~Buffer() override { ::close(fd_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n;
    do {
      n = ::read(fd_, data_.data(), data_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw std::runtime_error("the file cannot be read");
    if (n == 0) return traits_type::eof();
    setg(data_.data(), data_.data(), data_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

  size_t ReadInto(char* to, size_t most) override {
    if (gptr() < egptr() || most < data_.size()) return ScanBuffer::ReadInto(to, most);
    ssize_t n;
    do {
      n = ::read(fd_, to, most);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw std::runtime_error("the file cannot be read");
    return static_cast<size_t>(n);
  }

 private:
  int fd_;
  std::vector<char> data_;
};

InputFile::InputFile() : stream_(nullptr) {}

InputFile::~InputFile() = default;

bool InputFile::Open(const std::string& path) {
  stream_.rdbuf(nullptr);
  buffer_.reset();
  if (path.empty()) return false;
  // Without O_NONBLOCK a pipe would hold the program until something writes
  // into it; only a regular file is material (not a pipe, a device or a folder).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // A regular file reads the same either way; the reads wait as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  buffer_ = std::make_unique<Buffer>(fd);
  stream_.rdbuf(buffer_.get());
  stream_.clear();
  return true;
}

bool InputFile::IsOpen() const {
  return buffer_ != nullptr;
}

bool CanOpenForReading(const std::string& path) {
  InputFile file;
  return file.Open(path);
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  InputFile file;
  if (!file.Open(path)) return false;
  // The buffer throws when a read fails: straight through the iterator.
  try {
    text.assign(std::istreambuf_iterator<char>(file.Stream()), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}
