/*
 * Cuts the field at its first NUL before DigitsToWord sees any digits.
 */
#include "formats/area_number.h"

#include "formats/blue_wave_mail.h"
#include "run/text.h"

namespace corvane {

std::uint16_t ConferenceOfAreaNumber(const std::uint8_t* field) {
  return DigitsToWord(FieldText(field, kAreaNumberWidth));
}

}  // namespace corvane
