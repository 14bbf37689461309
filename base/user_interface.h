#pragma once

#include <cstdint>
#include <string>

#include "base/controls.h"
#include "base/run_figures.h"

// The one way the core talks to the person. The program implements it with
// widgets (every call from the learning worker is handed to the GUI thread in
// order), tests with a recorder, the benchmark driver with a console printer.
class UserInterface : public RunFigureSink {
 public:
  virtual ~UserInterface() = default;

  // A modal error box with one OK button; returns when OK was pressed.
  virtual void ShowError(const std::string& text) = 0;
  // The same box with the reason of the failure that led to it shown below the
  // text (a guard's box). A port that has no place for reasons shows the box.
  virtual void ShowErrorWithReason(const std::string& text, const std::string& reason) {
    (void)reason;
    ShowError(text);
  }

  virtual void AddLine(Memo memo, const std::string& line) = 0;
  virtual void ClearMemo(Memo memo) = 0;
  // Whether the lines added to `memo` go anywhere: for a port that throws
  // them away, a routine need not make the lines that go there alone.
  virtual bool WantsLines(Memo memo) {
    (void)memo;
    return true;
  }

  virtual void SetText(Edit edit, const std::string& text) = 0;
  virtual std::string GetText(Edit edit) = 0;

  virtual void SetEnabled(Button button, bool enabled) = 0;

  virtual bool IsChecked(CheckBox box) = 0;
  virtual void SetChecked(CheckBox box, bool checked) = 0;

  // Shows a file-open dialog on its filter entry filterIndex (1-based) with an
  // empty file name; returns the chosen path, or "" when cancelled.
  virtual std::string ChooseFile(FileDialog dialog, int filterIndex) = 0;

  // The same dialog opened where `suggested` lies (a folder, or a file that is
  // selected when it exists). A port without such a dialog ignores the hint.
  virtual std::string ChooseFileNear(FileDialog dialog, int filterIndex,
                                     const std::string& suggested) {
    (void)suggested;
    return ChooseFile(dialog, filterIndex);
  }

  // Shows the loader dialog modally and returns when it has been closed.
  virtual void ShowLoaderDialog() = 0;

  // The program is to end at once (the normal clean-up runs, exit code 0). The
  // core throws ProgramEnd right after calling this.
  virtual void EndProgram() = 0;

  // Called on the learning worker as its very last act, so that the owner can
  // join it (on its own thread) and take up held-back parameter changes.
  virtual void LearningFinished() {}

  // A command pressed with `button` was refused with `text` (which Memo2 got
  // too): a port may show it where the person is looking.
  virtual void CommandRefused(Button button, const std::string& text) {
    (void)button;
    (void)text;
  }
};
