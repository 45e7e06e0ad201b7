#include "modes/bw_rep/run_blue_wave_to_rep.h"

#include <optional>

#include "modes/bw_rep/blue_wave_to_rep_run.h"
#include "files/dos_files.h"
#include "files/output_set.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {

namespace {

// Makes the new packet durable and puts it in place, in one commit with the deletion of
// what it consumed; an earlier packet of that name (one a reader wrote, or an earlier
// run's not yet sent) is kept beside it, never replaced unsent.
void CommitPacket(BlueWaveToRepRun& rep) {
  Runtime& rt = rep.rt;
  const std::string failure =
      "Unable to write reply to file: " + ShownName(rt.host.NameOnDisk(rep.PacketPath()));
  if (!rep.packet.Close()) EndWithLineAndPrompt(rep.rt.console, failure);
  OutputSet& outputs = rep.outputs;
  outputs.KeepEarlier({rep.PacketPath()});
  if (int result = outputs.Commit(rep.locations.reply_dir); result != kDosOk) {
    if (outputs.failed_step() == OutputSet::Step::kKeep)
      EndWithLineAndPrompt(rep.rt.console,
                           "Unable to keep the earlier file: " +
                               ShownName(rt.host.NameOnDisk(outputs.failed_name())));
    if (outputs.failed_step() == OutputSet::Step::kDelete)
      EndForUndeletable(rt, outputs.failed_name(), result);
    EndWithLineAndPrompt(rep.rt.console, failure);
  }
  if (const int kept = outputs.kept_number(); kept > 0) {
    const std::string kept_name =
        ShownName(rt.host.NameOnDisk(rep.PacketPath() + "." + std::to_string(kept)));
    rt.console.WriteLine("Earlier " + rep.PacketPath() + " kept as " + kept_name);
  }
}

}  // namespace

ModeResult RunBlueWaveToRep(Runtime& rt, const Locations& locations) {
  BlueWaveToRepRun rep(rt, locations);
  ClaimDirectoryOrEnd(rt, locations.reply_dir, &rep.lock);
  NoteOwnFiles(rep);
  StartRepPacket(rep);
  bool upl_only = !dos_exists(rt, rep.UpiPath()) && dos_exists(rt, rep.UplPath());
  std::int32_t replies = upl_only ? ConvertUplRecords(rep) : ConvertUpiRecords(rep);
  if (replies < 1) {
    // Nothing to send: every reply file stays, an earlier packet too, and where there was
    // none the packet holds block 1 only.
    if (rep.earlier_packet) {
      rep.packet.Close();
      rep.outputs.Drop(rep.PacketPath());
    } else {
      CommitPacket(rep);
    }
    rep.result.summary =
        "BW-REP: no reply to convert in " + ShownName(rt.host.NameOnDisk(locations.reply_dir));
    return std::move(rep.result);
  }

  // The reply files go only once the packet that carries them is in place on the disk.
  // The texts go first, then the .UPL, then the .UPI: a set that lost any of its texts
  // fails to convert, so a run ended among the deletions leaves nothing a rerun would
  // send again. (A directory or a device at the .UPL's name is no file of the set and
  // stays.)
  rep.outputs.ConsumeWhenInPlace(rep.consumed_texts);
  rep.outputs.ConsumeWhenInPlace({rep.UplPath()});
  rep.outputs.ConsumeWhenInPlace({rep.UpiPath()});
  CommitPacket(rep);
  rep.result.summary = "BW-REP: " + CountOf(replies, "reply", "replies") + " -> " +
                       ShownName(rt.host.NameOnDisk(rep.PacketPath())) + " (" +
                       GroupedNumber(dos_filesize(rt, rep.PacketPath())) + " bytes)";
  return std::move(rep.result);
}

namespace {
constexpr std::size_t kTextBufferSize = 65520;
}  // namespace

void StartRepPacket(BlueWaveToRepRun& rep) {
  std::optional<EntryInfo> earlier = rep.rt.host.FindEntry(rep.PacketPath());
  rep.earlier_packet = earlier && earlier->is_regular && !earlier->is_link;
  if (int error = rep.outputs.Create(rep.packet, rep.PacketPath()); error != kDosOk) {
    ReportRefusal(rep.rt, rep.PacketPath(), error);
    EndWithLineAndPrompt(rep.rt.console, "Unable to open file: " +
                                             ShownName(rep.rt.host.NameOnDisk(rep.PacketPath())));
  }
  QwkBlock block = ReplyPacketBlock(rep.locations.bbs_id);
  if (!rep.packet.Write(block.data(), block.size()) || !rep.packet.Flush())
    EndWithLineAndPrompt(rep.rt.console, "Unable to write to file: " +
                                             ShownName(rep.rt.host.NameOnDisk(rep.PacketPath())));
  dos_getmem(rep.rt, rep.text, kTextBufferSize);
}

}  // namespace corvane
