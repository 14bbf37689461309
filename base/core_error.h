#pragma once

#include <cstdint>
#include <string>

// A failure below the front ends, as one value: which file and line it is
// about, which field (an option, a column, a setting) and why. Each front end
// shows it its own way: the window as a box, the command line as one line on
// standard error, Python as an exception.
struct CoreError {
  std::string File;  // empty: about no file
  int64_t Line = 0;  // 0: about no line
  std::string Field;
  std::string Reason;  // empty: no failure

  bool Failed() const { return !Reason.empty(); }
  // "FILE:LINE: FIELD: REASON", each part only where it is known.
  std::string Text() const;
};

// A value quoted for a message: 'text', or for a text of more than 80
// characters its first 80, then "..." and its length, so that one huge value
// does not make a huge message.
std::string QuoteValue(const std::string& text);
