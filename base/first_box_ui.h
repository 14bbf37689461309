#pragma once

#include <string>

#include "base/user_interface.h"

// A UserInterface without a window for the commands that work beside the
// program: it keeps the first box shown, with its reason, and drops every
// Memo line; edits read as empty and no box is ever unticked.
class FirstBoxUi : public UserInterface {
 public:
  void ShowError(const std::string& text) override;
  void ShowErrorWithReason(const std::string& text, const std::string& reason) override;
  void AddLine(Memo, const std::string&) override {}
  void ClearMemo(Memo) override {}
  void SetText(Edit, const std::string&) override {}
  std::string GetText(Edit) override { return {}; }
  void SetEnabled(Button, bool) override {}
  bool IsChecked(CheckBox) override { return false; }
  void SetChecked(CheckBox, bool) override {}
  std::string ChooseFile(FileDialog, int) override { return {}; }
  void ShowLoaderDialog() override {}
  void EndProgram() override {}

  bool Shown() const { return shown_; }
  // The box's text, then ": " and its reason when it has one.
  const std::string& Box() const { return box_; }
  void Reset();

 private:
  bool shown_ = false;
  std::string box_;
};
