#include "modes/rep_bw/run_rep_to_blue_wave.h"

#include "modes/rep_bw/rep_to_blue_wave_run.h"
#include "run/console.h"
#include "files/dos_files.h"
#include "files/output_set.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {
namespace {

// The message of the Part's failure that stands for a file of the set that did not reach
// the disk.
std::string WriteFailure(const RepToBlueWaveRun& conversion, const std::string& failed) {
  if (failed == conversion.UplPath()) return "BlueWave message .UPL header write error!";
  if (failed == conversion.UpiPath() || failed.empty() ||
      failed.size() <= conversion.locations.reply_dir.size())
    return "BlueWave message .UPI header write error!";
  return "BlueWave message text write error! " + failed.substr(conversion.locations.reply_dir.size());
}

}  // namespace

ModeResult RunRepToBlueWave(Runtime& rt, const Locations& locations) {
  RepToBlueWaveRun conversion(rt, locations);
  ClaimDirectoryOrEnd(rt, locations.reply_dir, &conversion.lock);
  StartBlueWaveReplies(conversion);
  RefuseRepliesBeyondNames(conversion);
  ReadReplyHeaders(conversion);
  ConvertRepMessages(conversion);

  // The packet goes only once every reply it held is in place on the disk, in one commit
  // with them. An earlier reply set of these names (not yet taken by the door) is kept
  // beside the new one, with its texts, whose names the new texts skipped.
  if (!conversion.upi.Close())
    EndWithLineAndPrompt(conversion.rt.console, "BlueWave message .UPI header write error!");
  if (!conversion.upl.Close())
    EndWithLineAndPrompt(conversion.rt.console, "BlueWave message .UPL header write error!");
  conversion.packet.Close();
  OutputSet& outputs = conversion.outputs;
  outputs.KeepEarlier({conversion.UpiPath(), conversion.UplPath()});
  // HEADERS.DAT belongs to the packet: a later packet must not take its sections.
  if (conversion.headers_read) {
    outputs.ConsumeWhenInPlace({conversion.PacketPath(), HeadersPath(conversion)});
  } else {
    outputs.ConsumeWhenInPlace({conversion.PacketPath()});
  }
  if (int result = outputs.Commit(locations.reply_dir); result != kDosOk) {
    if (outputs.failed_step() == OutputSet::Step::kKeep)
      EndWithLineAndPrompt(conversion.rt.console,
                           "Unable to keep the earlier file: " + outputs.failed_name());
    if (outputs.failed_step() == OutputSet::Step::kDelete)
      EndForUndeletable(rt, outputs.failed_name(), result);
    EndWithLineAndPrompt(conversion.rt.console, WriteFailure(conversion, outputs.failed_name()));
  }
  if (const int kept = outputs.kept_number(); kept > 0) {
    const std::string suffix = "." + std::to_string(kept);
    rt.console.WriteLine("Earlier reply set kept as " + conversion.UpiPath() + suffix + " and " +
                         conversion.UplPath() + suffix);
  }
  conversion.result.summary =
      "REP-BW: " +
      CountOf(ReplyRecordCount(dos_filesize(rt, conversion.UpiPath())), "reply", "replies") +
      " -> " + ShownName(rt.host.NameOnDisk(conversion.UpiPath())) + ", " +
      ShownName(rt.host.NameOnDisk(conversion.UplPath())) + " and their texts";
  return std::move(conversion.result);
}

}  // namespace corvane
