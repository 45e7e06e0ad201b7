// The two date forms of a Blue Wave message header's 20-byte date text, turned into the
// 8-character date and 5-character time of a QWK header.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/blue_wave_mail.h"

namespace corvane {

using DateText = std::span<const std::uint8_t, fti::kDateWidth>;

struct QwkDateTime {
  std::array<std::uint8_t, 8> date;
  std::array<std::uint8_t, 5> time;
};

// MM-DD-YY, then two blanks and HH:MM (character 13 a colon), or one blank and HH:MM
// (character 12 a colon), as mail doors write it.
bool IsQwkDateForm(DateText d);
// "DD Mon YY  HH:MM:SS" to MM-DD-YY. The month is found as a substring of
// "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC", so a piece straddling two names still yields a
// number; an unknown name gives month 00.
std::array<std::uint8_t, 8> ConvertFidoDate(DateText d);
// Date and time as they go into the header; bytes are taken as they stand, NULs included.
QwkDateTime ConvertDateText(DateText d);
// The same written straight into the header's 8 date and 5 time bytes.
void PutQwkDateTime(DateText d, std::uint8_t* date, std::uint8_t* time);

}  // namespace corvane
