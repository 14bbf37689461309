#pragma once

#include <cstdint>
#include <string>

#include "base/controls.h"
#include "base/run_figures.h"

// What a learning run or a test tells as it goes, for a front end that wants
// to follow it: the figures of the run and the texts the window shows of it. Every call has a no-op
// default; a sink overrides what it shows. The calls come from the thread that runs the learning,
// in the run's order.
class LearnProgress : public RunFigureSink {
 public:
  virtual ~LearnProgress() = default;

  // The texts the window shows of the run: a line of one of its panes, a pane
  // cleared, the text of a read-only edit (progress, rule count, ...).
  virtual void Line(Memo memo, const std::string& text) {
    (void)memo;
    (void)text;
  }
  virtual void Clear(Memo memo) { (void)memo; }
  // Whether the sink does anything with the lines of `memo`; a sink that
  // ignores them says so, and the run need not make the lines that go there
  // alone.
  virtual bool WantsLines(Memo memo) {
    (void)memo;
    return true;
  }
  virtual void Text(Edit edit, const std::string& text) {
    (void)edit;
    (void)text;
  }
  // Whether the run fills the population or rules pane (the window's "Show
  // population" and "Show rules"), and logs the classification of every test
  // example: asked where the run would fill or log them.
  virtual bool Wants(CheckBox box) {
    (void)box;
    return false;
  }
  // A failure the window shows as a box, with its reason when one is known.
  virtual void Failure(const std::string& text, const std::string& reason) {
    (void)text;
    (void)reason;
  }
};
