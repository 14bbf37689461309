#pragma once

#include <istream>
#include <string>

// The one line reader behind every reader of the program. Lines end with CR LF
// or LF; a CR not followed by LF is dropped from the line; with ctrlZEnds a
// character 26 ends the file. A last line without a line end is still a line.
class LineReader {
 public:
  LineReader(std::istream& in, bool ctrlZEnds) : in_(in), ctrlZEnds_(ctrlZEnds) {}

  // Reads the next line into `line`; false at the end of the file.
  // A failing stream is a Failure.
  bool Next(std::string& line);

 private:
  std::istream& in_;
  bool ctrlZEnds_;
  bool ended_ = false;
};

// True when `path` names a regular file (not a folder, a pipe or a device)
// that can be opened for reading.
bool CanOpenForReading(const std::string& path);
