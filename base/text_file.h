#pragma once

#include <istream>
#include <memory>
#include <string>

// The one line reader behind every reader of the program. Lines end with CR LF
// or LF; a CR not followed by LF is dropped from the line; with ctrlZEnds a
// character 26 ends the file. A last line without a line end is still a line.
class LineReader {
 public:
  LineReader(std::istream& in, bool ctrlZEnds) : in_(in), ctrlZEnds_(ctrlZEnds) {}

  // Reads the next line into `line`; false at the end of the file.
  // A failing stream is a Failure.
  bool Next(std::string& line) { return Next(line, std::string::npos); }
  // The same, keeping at most the first `keep` characters of the line in
  // `line`; the rest is read past without being held.
  bool Next(std::string& line, size_t keep);
  // The length of the line read last, the characters not kept included.
  size_t LastLength() const { return length_; }

 private:
  std::istream& in_;
  bool ctrlZEnds_;
  bool ended_ = false;
  size_t length_ = 0;
};

// Reads into `to` the characters the stream holds ready, at most `most` (at
// least 1), or waits for more when it holds none; 0 at the end of the stream.
// A failing stream is a Failure, with the characters read before it kept.
size_t ReadSome(std::istream& in, char* to, size_t most);

// A file opened for reading only when it is a regular file (not a folder, a
// pipe or a device), and then read through the very descriptor that was
// checked: a file put in its place after the check is not read, and a pipe
// put there cannot hold the program.
class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False, with nothing open, when `path` names no regular file that can be
  // opened for reading.
  bool Open(const std::string& path);
  bool IsOpen() const;
  // The file's contents; a read that fails throws from the stream buffer.
  std::istream& Stream() { return stream_; }

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::istream stream_;
};

// True when `path` names a regular file that can be opened for reading.
bool CanOpenForReading(const std::string& path);

// The whole text of the regular file `path` into `text`; false when it cannot
// be opened or read.
bool ReadWholeFile(const std::string& path, std::string& text);
