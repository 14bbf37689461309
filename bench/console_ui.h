#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "base/user_interface.h"

// The headless programs' UserInterface: each Memo2 line goes to standard output
// (a cleared pane as the line <CLEAR>), each error box to standard error as
// "ERROR BOX: text", followed by "ERROR REASON: reason" when the box has a
// reason. Edits hold the texts the driver was given; file dialogs
// answer with the files the driver names.
class ConsoleUi : public UserInterface {
 public:
  ConsoleUi();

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

  // What a file dialog answers on each of its filter entries.
  std::map<std::pair<FileDialog, int>, std::string> Files;
  // Runs while the loader dialog is shown.
  std::function<void()> LoaderScript;

  int ErrorBoxes() const;
  bool Ended() const;

 private:
  mutable std::mutex mutex_;
  std::map<Edit, std::string> edits_;
  std::map<CheckBox, bool> checked_;
  int errorBoxes_ = 0;
  bool ended_ = false;
};
