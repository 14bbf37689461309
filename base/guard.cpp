/*
 * Picks the plain box or the one with a reason; null counts as no reason.
 */
#include "base/guard.h"

#include "base/user_interface.h"

void ShowGuardBox(UserInterface& ui, const char* text, const char* reason) {
  if (reason == nullptr || *reason == '\0')
    ui.ShowError(text);
  else
    ui.ShowErrorWithReason(text, reason);
}
