#include "bw2rep/run_blue_wave_to_rep.h"

#include <optional>

#include "bw2rep/blue_wave_to_rep_run.h"
#include "support/dos_files.h"
#include "support/output_set.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

namespace {

// Makes the new packet durable and puts it in place; an earlier packet of that name (one a
// reader wrote, or an earlier run's not yet sent) is kept beside it, never replaced unsent.
void PutPacketInPlace(BlueWaveToRepRun& rep) {
  Runtime& rt = rep.rt;
  const std::string failure = "Unable to write reply to file: " + DiskName(rt, rep.PacketPath());
  if (!rep.packet.Close() || rep.outputs.Sync() != kDosOk) FailBlueWaveToRep(rep, failure);
  std::string failed;
  int kept = KeepEarlierFiles(rt, {rep.PacketPath()}, &failed);
  if (kept < 0) FailBlueWaveToRep(rep, "Unable to keep the earlier file: " + DiskName(rt, failed));
  if (rep.outputs.PutInPlace() != kDosOk) {
    RestoreEarlierFiles(rt, {rep.PacketPath()}, kept);
    FailBlueWaveToRep(rep, failure);
  }
  if (kept > 0) {
    const std::string kept_name = DiskName(rt, rep.PacketPath() + "." + std::to_string(kept));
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
      PutPacketInPlace(rep);
    }
    rep.result.summary = "BW-REP: no reply to convert in " + DiskName(rt, locations.reply_dir);
    return std::move(rep.result);
  }

  // The reply files go only once the packet that carries them is in place on the disk;
  // the reply packet files first, so a run ended among the deletions leaves no .UPI that
  // names a text already gone.
  PutPacketInPlace(rep);
  DeleteInput(rt, rep.UpiPath());
  // Beside a .UPI the .UPL is only a help; a directory or a device at its name is no file
  // of the set and stays.
  if (std::optional<EntryInfo> upl = rt.host.FindEntry(rep.UplPath());
      upl && (upl->is_regular || upl->is_link))
    DeleteInput(rt, rep.UplPath());
  DeleteInputs(rt, rep.consumed_texts);
  rt.host.SyncDirectoryOf(rep.UpiPath());
  rep.result.summary = "BW-REP: " + CountOf(replies, "reply", "replies") + " -> " +
                      DiskName(rt, rep.PacketPath()) + " (" +
                      GroupedNumber(dos_filesize(rt, rep.PacketPath())) + " bytes)";
  return std::move(rep.result);
}

namespace {
constexpr std::size_t kTextBufferSize = 65520;
}  // namespace

void FailBlueWaveToRep(BlueWaveToRepRun& rep, std::string_view message) {
  EndWithLineAndPrompt(rep.rt.console, message);
}

void StartRepPacket(BlueWaveToRepRun& rep) {
  std::optional<EntryInfo> earlier = rep.rt.host.FindEntry(rep.PacketPath());
  rep.earlier_packet = earlier && earlier->is_regular && !earlier->is_link;
  if (int error = rep.outputs.Create(rep.packet, rep.PacketPath()); error != kDosOk) {
    ReportRefusal(rep.rt, rep.PacketPath(), error);
    FailBlueWaveToRep(rep, "Unable to open file: " + DiskName(rep.rt, rep.PacketPath()));
  }
  QwkBlock block = ReplyPacketBlock(rep.locations.bbs_id);
  if (!rep.packet.Write(block.data(), block.size()) || !rep.packet.Flush())
    FailBlueWaveToRep(rep, "Unable to write to file: " + DiskName(rep.rt, rep.PacketPath()));
  dos_getmem(rep.rt, rep.text, kTextBufferSize);
}

}  // namespace corvane
