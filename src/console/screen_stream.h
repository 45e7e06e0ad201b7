// The console streams on the in-memory screen: text goes in at the cursor inside the text
// window in the current text attribute, as the PC console's teletype output does.
#pragma once

#include <string_view>

#include "console/screen_state.h"

namespace corvane {

// The cursor goes to the window's top-left cell.
void SetTextWindow(Screen& screen, int left, int top, int right, int bottom);
// Blanks in the current text attribute; the cursor goes to the top-left cell.
void ClearTextWindow(Screen& screen);
// Characters advance the cursor and wrap after the window's last column; CR goes to the
// first column, LF one row down, BS one column left (not past the first), BEL counts a
// bell. Below the last row the window scrolls up one row and the new row is blank.
void StreamWrite(Screen& screen, std::string_view text);

}  // namespace corvane
