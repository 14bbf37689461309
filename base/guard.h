#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

class UserInterface;

// Thrown (after UserInterface::EndProgram) when the program must end at once.
// No guard catches it; the outermost command handler lets the program end.
struct ProgramEnd {};

// Thrown when the reading of a material file must stop at once (the reader
// error count reached its limit). No guard catches it; the reader that began
// the reading does, and gives its error count.
struct ReadingStopped {};

// A routine's failure: a number that does not convert, an index out of range, a
// division by zero, a write to a closed file. The guard of the routine turns it
// into that routine's error box.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& why) : std::runtime_error(why) {}
};

[[noreturn]] inline void Fail(const std::string& why) {
  throw Failure(why);
}

// Shows the modal error box `text` through ui with the reason of the failure
// below it; without a reason, the box alone (out of line, so that the guard
// needs no more of the port than its name).
void ShowGuardBox(UserInterface& ui, const char* text, const char* reason);

// Runs body; any failure inside it becomes the modal error box `text`, with
// the failure's own words (what()) as its reason. Returns true when the body
// ran to its end.
template <class Body>
bool Guard(UserInterface& ui, const char* text, Body&& body) {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const ProgramEnd&) {
    throw;
  } catch (const ReadingStopped&) {
    throw;
  } catch (const std::exception& failure) {
    ShowGuardBox(ui, text, failure.what());
    return false;
  } catch (...) {
    ShowGuardBox(ui, text, "");
    return false;
  }
}

template <class Body>
bool Guard(UserInterface& ui, const std::string& text, Body&& body) {
  return Guard(ui, text.c_str(), std::forward<Body>(body));
}
