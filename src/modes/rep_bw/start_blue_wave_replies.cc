/*
 * Prepares a run up to the point where replies can be appended: it opens the packet and reads past
 * its first block, then creates .UPI and .UPL with their headers. In between it loads the .INF
 * copy, because the .UPL header is built from its first bytes and the later echo tag and netmail
 * lookups need its areas. Each step that fails ends the run with its own message.
 */
#include <optional>
#include <utility>
#include <vector>

#include "formats/inf_file.h"
#include "modes/rep_bw/rep_to_blue_wave_run.h"
#include "run/console.h"
#include "run/program_end.h"

namespace corvane {

void StartBlueWaveReplies(RepToBlueWaveRun& conversion) {
  Runtime& rt = conversion.rt;
  if (int error = conversion.packet.Open(conversion.PacketPath(), OpenMode::CallerInput());
      error != kDosOk) {
    EndWithLine(rt.console, "No replies found!");
  }
  std::size_t got = conversion.packet.Read(conversion.header_area.bytes.data(), kQwkBlockSize);
  // Zero bytes is no error here: an empty packet goes on and yields a set without replies. Only a
  // partly filled block ends the run.
  if (got > 0 && got < kQwkBlockSize)
    EndWithLineAndPrompt(conversion.rt.console, "Error reading reply file header!");

  if (int error = conversion.outputs.Create(conversion.upi, conversion.UpiPath()); error != kDosOk) {
    ReportRefusal(rt, conversion.UpiPath(), error);
    EndWithLineAndPrompt(conversion.rt.console,
                         "Unable to create BlueWave mail reply information file!");
  }
  UpiHeader upi_header = BuildUpiHeader(rt.host);
  if (!conversion.upi.Write(upi_header.data(), upi_header.size()) || !conversion.upi.Flush())
    EndWithLineAndPrompt(conversion.rt.console, "Unable to write BlueWave reply information!");

  // The user's names for the .UPL header, and the area records for the echo tags.
  StreamFile inf(rt);
  if (inf.Open(conversion.locations.inf_copy_path) != kDosOk)
    EndWithLineAndPrompt(conversion.rt.console, "Unable to read BlueWave packet information file!");
  std::vector<std::uint8_t> inf_bytes(inf::kNamesPrefixSize);
  // The fixed prefix must be there in full, as the .UPL header is built from it.
  if (inf.Read(inf_bytes.data(), inf::kNamesPrefixSize) < inf::kNamesPrefixSize)
    EndWithLineAndPrompt(conversion.rt.console, "Error reading BlueWave packet information file!");
  std::int64_t inf_size = inf.Size();
  if (inf_size > static_cast<std::int64_t>(inf::kNamesPrefixSize)) {
    inf_bytes.resize(static_cast<std::size_t>(inf_size));
    std::size_t rest = inf.Read(inf_bytes.data() + inf::kNamesPrefixSize,
                                inf_bytes.size() - inf::kNamesPrefixSize);
    // Shrinks to what was really read, so that a short read leaves no zero bytes at the end to be
    // parsed as area data.
    inf_bytes.resize(inf::kNamesPrefixSize + rest);
  }
  inf.Close();
  // A copy whose records do not fit the lengths it declares is as unreadable as a cut one.
  std::optional<std::vector<InfArea>> areas = ParseInfAreas(inf_bytes);
  if (!areas)
    EndWithLineAndPrompt(conversion.rt.console, "Error reading BlueWave packet information file!");
  conversion.areas = std::move(*areas);

  if (int error = conversion.outputs.Create(conversion.upl, conversion.UplPath()); error != kDosOk) {
    ReportRefusal(rt, conversion.UplPath(), error);
    EndWithLineAndPrompt(conversion.rt.console,
                         "Unable to create BlueWave mail upload information file!");
  }
  // The buffer never gets shorter than the prefix, so this span stays within it whatever the size
  // of the rest.
  UplHeader upl_header =
      BuildUplHeader(std::span<const std::uint8_t>(inf_bytes.data(), inf::kNamesPrefixSize));
  if (!conversion.upl.Write(upl_header.data(), upl_header.size()) || !conversion.upl.Flush())
    EndWithLineAndPrompt(conversion.rt.console,
                         "Unable to write to BlueWave mail upload information file!");
}

}  // namespace corvane
