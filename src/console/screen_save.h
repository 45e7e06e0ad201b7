// Copies of screen rectangles, for putting the user's screen back.
#pragma once

#include "console/screen_state.h"

namespace corvane {

// x1 <= x2, y1 <= y2. An exhausted heap is run-time failure 203.
ScreenSave SaveScreenRect(const Screen& screen, int x1, int y1, int x2, int y2);
// The saved cells back with their top-left at (column, row); cells off the screen are lost.
void RestoreScreenRect(Screen& screen, int column, int row, const ScreenSave& save);
void FreeScreenSave(ScreenSave& save);

}  // namespace corvane
