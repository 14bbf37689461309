#include "bench/console_ui.h"
