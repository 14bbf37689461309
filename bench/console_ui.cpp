/*
 * Answers the core's requests without a window: Memo2 lines go to stdout, error boxes to stderr,
 * and other memos' lines are dropped. Edits start with the texts of EditRows and then hold what
 * SetText stores. One mutex guards this state and keeps each message's lines together.
 */
#include "bench/console_ui.h"

#include <cstdio>

namespace {

// The length comes from the string, so a NUL inside a line does not cut it short.
void PutLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

}  // namespace

ConsoleUi::ConsoleUi() {
  for (const EditRow& row : EditRows()) edits_[row.Id] = row.Text;
}

void ConsoleUi::ShowError(const std::string& text) {
  // No lock is taken here, since the called method locks the non-recursive mutex itself.
  ShowErrorWithReason(text, "");
}

void ConsoleUi::ShowErrorWithReason(const std::string& text, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++errorBoxes_;
  PutLine(stderr, "ERROR BOX: " + text);
  if (!reason.empty()) PutLine(stderr, "ERROR REASON: " + reason);
  std::fflush(stderr);
}

void ConsoleUi::AddLine(Memo memo, const std::string& line) {
  if (memo != Memo::Memo2) return;
  std::lock_guard<std::mutex> lock(mutex_);
  PutLine(stdout, line);
}

void ConsoleUi::ClearMemo(Memo memo) {
  if (memo != Memo::Memo2) return;
  std::lock_guard<std::mutex> lock(mutex_);
  PutLine(stdout, "<CLEAR>");
}

void ConsoleUi::SetText(Edit edit, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  edits_[edit] = text;
}

std::string ConsoleUi::GetText(Edit edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  return edits_[edit];
}

void ConsoleUi::SetEnabled(Button, bool) {}

bool ConsoleUi::IsChecked(CheckBox box) {
  std::lock_guard<std::mutex> lock(mutex_);
  return checked_[box];
}

void ConsoleUi::SetChecked(CheckBox box, bool checked) {
  std::lock_guard<std::mutex> lock(mutex_);
  checked_[box] = checked;
}

std::string ConsoleUi::ChooseFile(FileDialog dialog, int filterIndex) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = Files.find({dialog, filterIndex});
  // A pair not in Files counts as a cancelled dialog: with only {dialog, 1} entered, filter 2
  // gives "".
  return it == Files.end() ? std::string() : it->second;
}

void ConsoleUi::ShowLoaderDialog() {
  // Runs without the mutex, so the script can call SetText or ChooseFile, which lock it.
  if (LoaderScript) LoaderScript();
}

void ConsoleUi::EndProgram() {
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
}

int ConsoleUi::ErrorBoxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errorBoxes_;
}

bool ConsoleUi::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}
