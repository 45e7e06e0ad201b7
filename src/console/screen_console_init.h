// The console state found at start-up and the cursor shape. There is no multitasker to
// share the display with on this host: DetectDesqview answers absent, and the display
// buffer is chosen from the video mode alone.
#pragma once

#include <cstdint>

#include "console/screen_state.h"

namespace corvane {

inline constexpr int kMonoTextMode = 7;
inline constexpr int kColourTextMode = 3;

bool DetectDesqview();
// B000h in the monochrome text mode, B800h otherwise (what DESQview would be asked for).
std::uint16_t DesqviewVideoSegment(int video_mode);
// Fills screen.console for the given video mode; the text attribute becomes the one under
// the cursor without its blink bit.
void ConsoleInit(Screen& screen, int video_mode);

void HideCursor(Screen& screen);
std::uint16_t ReadCursorShape(const Screen& screen);
// Start scan line = shape mod 16, end scan line = shape div 16; the cursor shows again.
void SetCursorShape(Screen& screen, std::uint16_t shape);

}  // namespace corvane
