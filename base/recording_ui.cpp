/*
 * Holds the state of the controls in maps and appends a line to one shared event list for calls
 * that change or show something, so a test can read back their relative order. One recursive mutex
 * guards the maps, lists and counters, and the inspection methods return copies taken under it,
 * which stay valid while another thread goes on. The two callbacks, LoaderScript and
 * OnTextChanged, are the exception: they are copied under the lock and run after its release. File
 * answers must be queued before the call that asks for them.
 */
#include "base/recording_ui.h"

RecordingUi::RecordingUi() {
  // The edits start with the texts of EditRows, so a SetText that repeats such a text does not
  // count as a change.
  for (const EditRow& row : EditRows()) edits_[row.Id] = row.Text;
}

// Takes no lock itself: the caller must already hold mutex_.
void RecordingUi::Note(const std::string& event) {
  events_.push_back(event);
}

void RecordingUi::ShowError(const std::string& text) {
  ShowErrorWithReason(text, "");
}

void RecordingUi::ShowErrorWithReason(const std::string& text, const std::string& reason) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Both lists grow under one lock, which keeps entry i of one paired with entry i of the other.
  errors_.push_back(text);
  reasons_.push_back(reason);
  Note("box: " + text);
}

void RecordingUi::AddLine(Memo memo, const std::string& line) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  memos_[memo].push_back(line);
  Note(std::string(ControlName(memo)) + "+ " + line);
}

void RecordingUi::ClearMemo(Memo memo) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  memos_[memo].clear();
  Note(std::string(ControlName(memo)) + " clear");
}

void RecordingUi::SetText(Edit edit, const std::string& text) {
  // The callback runs outside the lock, so another thread can use this object meanwhile, even one
  // the callback waits for.
  std::function<void(Edit)> changed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Compared before the store: setting "5" twice over "1" notes two events but calls
    // OnTextChanged once.
    const bool differs = edits_[edit] != text;
    edits_[edit] = text;
    Note(std::string(ControlName(edit)) + "= " + text);
    if (differs) changed = OnTextChanged;
  }
  if (changed) changed(edit);
}

std::string RecordingUi::GetText(Edit edit) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return edits_[edit];
}

void RecordingUi::SetEnabled(Button button, bool enabled) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enabled_[button] = enabled;
  Note(std::string(ControlName(button)) + (enabled ? " on" : " off"));
}

bool RecordingUi::IsChecked(CheckBox box) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A box that was never set is inserted here as false, so it reads as unticked.
  return checked_[box];
}

void RecordingUi::SetChecked(CheckBox box, bool checked) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  checked_[box] = checked;
  Note(std::string(ControlName(box)) + (checked ? " ticked" : " unticked"));
}

std::string RecordingUi::ChooseFile(FileDialog dialog, int filterIndex) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++chooseFileCalls_;
  lastFilterIndex_ = filterIndex;
  auto& queue = files_[dialog];
  std::string path;
  // With one path queued, the first call returns it and the second returns "", as does a dialog
  // with nothing queued.
  if (!queue.empty()) {
    path = queue.front();
    queue.pop_front();
  }
  Note("choose " + std::to_string(filterIndex) + ": " + path);
  return path;
}

void RecordingUi::ShowLoaderDialog() {
  std::function<void()> script;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Note("loader shown");
    script = LoaderScript;
  }
  if (script) script();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Note("loader closed");
}

void RecordingUi::EndProgram() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ended_ = true;
  Note("end program");
}

void RecordingUi::LearningFinished() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++learningFinished_;
}

void RecordingUi::QueueFile(FileDialog dialog, const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  files_[dialog].push_back(path);
}

std::vector<std::string> RecordingUi::Events() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingUi::Errors() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return errors_;
}

std::vector<std::string> RecordingUi::Reasons() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return reasons_;
}

std::vector<std::string> RecordingUi::Lines(Memo memo) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = memos_.find(memo);
  return it == memos_.end() ? std::vector<std::string>{} : it->second;
}

bool RecordingUi::Enabled(Button button) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = enabled_.find(button);
  // A button that SetEnabled has not touched reports its initial state, not simply false.
  return it == enabled_.end() ? InitiallyEnabled(button) : it->second;
}

bool RecordingUi::Ended() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return ended_;
}

int RecordingUi::LearningFinishedCalls() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return learningFinished_;
}

int RecordingUi::ChooseFileCalls() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return chooseFileCalls_;
}

int RecordingUi::LastFilterIndex() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return lastFilterIndex_;
}

// Control states, counters and queued files stay; only the three lists start afresh.
void RecordingUi::ClearEvents() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  events_.clear();
  errors_.clear();
  reasons_.clear();
}
