// What MultiMail should show for the messages of a generated Blue Wave packet once Corvane
// has made a QWK packet of it, and the comparison of that with what MultiMail saved.
#pragma once

#include <string>
#include <vector>

#include "interop/saved_letters.h"
#include "testing/blue_wave_packet_writer.h"

namespace corvane::interop {

struct ExpectedLetter {
  std::string from, to, subject, date;
  bool is_private = false;
  std::vector<std::string> lines;  // the text's lines as generated, 0x01 bytes dropped
};

// MultiMail reads a long subject of 71 or 72 characters as its first 70.
inline constexpr std::size_t kMultiMailSubjectLimit = 70;

// Classic: names cut to 25 and the control lines shown (their 0x01 dropped). Extended:
// the whole names and subject, from the QWKE lines, and the control lines hidden.
ExpectedLetter ExpectedFromBlueWave(const testing::BlueWaveMessage& message,
                                    bool extended = false);

// The date as a QWK header carries it and MultiMail prints it: "MM-DD-YY HH:MM".
std::string QwkDateOf(const std::string& blue_wave_date);

// Empty when the saved letter shows what was expected; otherwise what differs. Lines up to
// 79 characters must come back as they are (MultiMail's save drops trailing blanks); a
// longer line may come back in pieces that together hold its characters other than blanks.
std::string CompareLetter(const ExpectedLetter& expected, const SavedLetter& saved);

}  // namespace corvane::interop
