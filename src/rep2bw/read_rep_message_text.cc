#include <algorithm>
#include <cstdint>

#include "rep2bw/rep_to_blue_wave_run.h"
#include "support/console.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

void ReadRepMessageText(RepToBlueWaveRun& conversion) {
  std::int32_t text_blocks = conversion.header_area.Blocks() - 1;
  // Texts beyond the 511 blocks of a 64 KB buffer are read whole too.
  if (text_blocks < 1 || text_blocks > static_cast<std::int32_t>(kMaxReplyTextBlocks)) {
    FailRepToBlueWave(conversion, "Invalid message block size! " + NumberToText(text_blocks));
  }
  std::size_t length = static_cast<std::size_t>(text_blocks) * kQwkBlockSize;
  // Room for a CR LF in place of every QWK line end.
  dos_getmem(conversion.rt, conversion.text, 2 * length);
  std::uint8_t* text = conversion.text.data();
  if (conversion.packet.Read(text, length) < length)
    FailRepToBlueWave(conversion, "Message size mismatch!");

  // Reply text files are plain text: each QWK line end becomes CR LF, widened from the back.
  std::size_t line_ends = static_cast<std::size_t>(std::count(text, text + length, kQwkLineEnd));
  conversion.text_length = length + line_ends;
  std::size_t to = conversion.text_length;
  for (std::size_t from = length; to > from && from-- > 0;) {
    if (text[from] == kQwkLineEnd) {
      text[--to] = '\n';
      text[--to] = '\r';
    } else {
      text[--to] = text[from];
    }
  }
}

}  // namespace corvane
