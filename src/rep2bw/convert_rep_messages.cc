#include "rep2bw/rep_to_blue_wave_run.h"

namespace corvane {

void ConvertRepMessages(RepToBlueWaveRun& conversion) {
  // A packet without messages after block 1 (or an empty one) ends the loop at once and
  // leaves .UPI and .UPL with their headers only.
  for (;;) {
    std::size_t got = conversion.packet.Read(conversion.header_area.bytes.data(), kQwkBlockSize);
    if (got == 0) return;
    if (got < kQwkBlockSize) FailRepToBlueWave(conversion, "Error reading reply file message header!");
    ReadRepMessageText(conversion);
    WriteBlueWaveReply(conversion);
  }
}

}  // namespace corvane
