/*
 * Passes what the routines show on to the progress sink and remembers the first error box for the
 * caller. Without a sink the texts and figures are dropped and the questions are answered with no,
 * but boxes are still counted and kept.
 */
#include "base/core_port.h"

void CorePort::ShowError(const std::string& text) {
  ShowErrorWithReason(text, "");
}

void CorePort::ShowErrorWithReason(const std::string& text, const std::string& reason) {
  // The count is still 0 only for the first box, so later ones raise it without replacing box_.
  // The sink gets them all.
  if (boxes_++ == 0) box_ = reason.empty() ? text : text + ": " + reason;
  if (progress_ != nullptr) progress_->Failure(text, reason);
}

void CorePort::AddLine(Memo memo, const std::string& line) {
  if (progress_ != nullptr) progress_->Line(memo, line);
}

void CorePort::ClearMemo(Memo memo) {
  if (progress_ != nullptr) progress_->Clear(memo);
}

bool CorePort::WantsLines(Memo memo) {
  // A no without a sink lets the caller spare itself lines that nobody would read.
  return progress_ != nullptr && progress_->WantsLines(memo);
}

void CorePort::SetText(Edit edit, const std::string& text) {
  if (progress_ != nullptr) progress_->Text(edit, text);
}

bool CorePort::IsChecked(CheckBox box) {
  return progress_ != nullptr && progress_->Wants(box);
}

void CorePort::RunStarted(int32_t covered, int32_t toCover) {
  if (progress_ != nullptr) progress_->RunStarted(covered, toCover);
}

void CorePort::SearchStarted(int32_t rule) {
  if (progress_ != nullptr) progress_->SearchStarted(rule);
}

void CorePort::GenerationDone(int32_t generation, double maxFit, double avgFit) {
  if (progress_ != nullptr) progress_->GenerationDone(generation, maxFit, avgFit);
}

void CorePort::RuleTaken(int32_t rule, int32_t covered, int32_t toCover) {
  if (progress_ != nullptr) progress_->RuleTaken(rule, covered, toCover);
}

void CorePort::RuleSetChanged(const RuleTableReport& table) {
  if (progress_ != nullptr) progress_->RuleSetChanged(table);
}

bool CorePort::WantsRuleTables() {
  return progress_ != nullptr && progress_->WantsRuleTables();
}

// Clears the outcome of the last call so that the next first box is kept again; the sink stays
// attached.
void CorePort::Reset() {
  boxes_ = 0;
  ended_ = false;
  box_.clear();
}
