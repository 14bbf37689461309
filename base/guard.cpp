#include "base/guard.h"

#include "base/user_interface.h"

void ShowGuardBox(UserInterface& ui, const char* text) {
  ui.ShowError(text);
}
