// The 128-byte QWK header of one converted message, made from its Blue Wave header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/blue_wave_mail.h"
#include "formats/qwk_message.h"

namespace corvane {

// Writes the 128 header bytes at out. output_length is the padded text length, a multiple
// of 128.
void BuildQwkHeader(const FtiRecord& record, std::size_t output_length,
                    std::int32_t conference_number, std::int32_t message_counter,
                    std::uint8_t* out);
inline QwkHeader BuildQwkHeader(const FtiRecord& record, std::size_t output_length,
                                std::int32_t conference_number, std::int32_t message_counter) {
  QwkHeader header;
  BuildQwkHeader(record, output_length, conference_number, message_counter, header.bytes.data());
  return header;
}

}  // namespace corvane
