#pragma once

#include <string>

#include "base/learn_progress.h"
#include "base/user_interface.h"

class LearnProgress;

// How the core's functions run the program's routines without a window: the
// routines talk to a UserInterface, and this one hands what they show to a
// LearnProgress (none: it is dropped) and keeps the first box, with its
// reason, as the failure of the call. Edits read as empty, no box is ticked
// but where the progress wants it, file dialogs are cancelled.
class CorePort : public UserInterface {
 public:
  explicit CorePort(LearnProgress* progress = nullptr) : progress_(progress) {}

  void ShowError(const std::string& text) override;
  void ShowErrorWithReason(const std::string& text, const std::string& reason) override;
  void AddLine(Memo memo, const std::string& line) override;
  void ClearMemo(Memo memo) override;
  bool WantsLines(Memo memo) override;
  void SetText(Edit edit, const std::string& text) override;
  std::string GetText(Edit) override { return {}; }
  void SetEnabled(Button, bool) override {}
  bool IsChecked(CheckBox box) override;
  void SetChecked(CheckBox, bool) override {}
  std::string ChooseFile(FileDialog, int) override { return {}; }
  void ShowLoaderDialog() override {}
  void EndProgram() override { ended_ = true; }

  void RunStarted(int32_t covered, int32_t toCover) override;
  void SearchStarted(int32_t rule) override;
  void GenerationDone(int32_t generation, double maxFit, double avgFit) override;
  void RuleTaken(int32_t rule, int32_t covered, int32_t toCover) override;
  void RuleSetChanged(const RuleTableReport& table) override;
  bool WantsRuleTables() override;

  bool Shown() const { return boxes_ > 0; }
  int Boxes() const { return boxes_; }
  // The first box's text, then ": " and its reason when it has one.
  const std::string& Box() const { return box_; }
  // Whether a routine ended the program (out of memory).
  bool Ended() const { return ended_; }
  void Reset();

 private:
  LearnProgress* progress_;
  int boxes_ = 0;
  bool ended_ = false;
  std::string box_;
};
