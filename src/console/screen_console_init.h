// The console state found at start-up and the cursor shape.
#pragma once

#include <cstdint>

#include "console/screen_state.h"

namespace corvane {

// Fills screen.console; the text attribute becomes the one under the cursor without its
// blink bit.
void ConsoleInit(Screen& screen, bool colour);

void HideCursor(Screen& screen);
std::uint16_t ReadCursorShape(const Screen& screen);
// Start scan line = shape mod 16, end scan line = shape div 16; the cursor shows again.
void SetCursorShape(Screen& screen, std::uint16_t shape);

}  // namespace corvane
