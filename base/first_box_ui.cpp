/*
 * Keeps the text of the first box shown and ignores later ones until Reset makes room again.
 */
#include "base/first_box_ui.h"

void FirstBoxUi::ShowError(const std::string& text) {
  ShowErrorWithReason(text, "");
}

void FirstBoxUi::ShowErrorWithReason(const std::string& text, const std::string& reason) {
  if (shown_) return;
  shown_ = true;
  box_ = reason.empty() ? text : text + ": " + reason;
}

void FirstBoxUi::Reset() {
  shown_ = false;
  box_.clear();
}
