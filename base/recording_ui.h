#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/user_interface.h"

// A UserInterface for tests: it keeps the controls' state, notes every call as
// one line of Events, answers file dialogs from a queue and runs a script when
// the loader dialog is shown. Safe to use from the learning worker.
class RecordingUi : public UserInterface {
 public:
  RecordingUi();

  void ShowError(const std::string& text) override;
  void ShowErrorWithReason(const std::string& text, const std::string& reason) override;
  void AddLine(Memo memo, const std::string& line) override;
  void ClearMemo(Memo memo) override;
  void SetText(Edit edit, const std::string& text) override;
  std::string GetText(Edit edit) override;
  void SetEnabled(Button button, bool enabled) override;
  bool IsChecked(CheckBox box) override;
  void SetChecked(CheckBox box, bool checked) override;
  std::string ChooseFile(FileDialog dialog, int filterIndex) override;
  void ShowLoaderDialog() override;
  void EndProgram() override;
  void LearningFinished() override;

  // Test set-up and inspection.
  void QueueFile(FileDialog dialog, const std::string& path);
  std::function<void()> LoaderScript;       // run inside ShowLoaderDialog
  std::function<void(Edit)> OnTextChanged;  // a text really changed by SetText

  std::vector<std::string> Events() const;
  std::vector<std::string> Errors() const;
  // The reason shown with each box of Errors(), in the same order; "" for a
  // box shown without one.
  std::vector<std::string> Reasons() const;
  std::vector<std::string> Lines(Memo memo) const;
  bool Enabled(Button button) const;
  bool Ended() const;
  int LearningFinishedCalls() const;
  int ChooseFileCalls() const;
  int LastFilterIndex() const;
  void ClearEvents();

 private:
  void Note(const std::string& event);

  mutable std::recursive_mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::string> errors_;
  std::vector<std::string> reasons_;
  std::map<Memo, std::vector<std::string>> memos_;
  std::map<Edit, std::string> edits_;
  std::map<Button, bool> enabled_;
  std::map<CheckBox, bool> checked_;
  std::map<FileDialog, std::deque<std::string>> files_;
  bool ended_ = false;
  int learningFinished_ = 0;
  int chooseFileCalls_ = 0;
  int lastFilterIndex_ = 0;
};
