// The main screen: title line, framed window with drop shadow, and the listing window that
// every console line lands in while it is up.
#pragma once

#include <string>
#include <vector>

#include "console/screen_state.h"

namespace corvane {

inline constexpr TextWindow kMainWindow = {5, 3, 75, 22};
inline constexpr TextWindow kListingWindow = {7, 6, 73, 21};
inline constexpr int kHeadingRow = 4;
inline constexpr std::string_view kTitleText = " Corvane v1.30 by Harwick ";

// Columns 2 to 79 of row 1: rule, right tee, title text, left tee, rule.
std::string TitleLine();

// Saves the whole screen, paints the main screen, binds the console streams to the
// listing window in black on cyan and hides the cursor.
void DrawMainScreen(Screen& screen);
// The saved screen back, the save released, the whole screen as text window, the saved
// cursor shape. Does nothing when the main screen is not up.
void RestoreMainScreen(Screen& screen);

// The rows of the listing window from the top, trailing blanks cut, empty rows at the
// bottom dropped: what the user last saw of the run.
std::vector<std::string> ListingWindowRows(const Screen& screen);

}  // namespace corvane
