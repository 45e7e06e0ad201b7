#include "bw2rep/run_blue_wave_to_rep.h"

#include "bw2rep/rep_packet.h"
#include "support/dos_files.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

void RunBlueWaveToRep(Runtime& rt, const Locations& locations) {
  RepPacket rep(rt, locations);
  StartRepPacket(rep);
  bool upl_only = !dos_exists(rt, rep.UpiPath()) && dos_exists(rt, rep.UplPath());
  std::int32_t replies = upl_only ? ConvertUplRecords(rep) : ConvertUpiRecords(rep);
  if (replies < 1) {
    // Nothing to send: every reply file stays, and a new packet holds block 1 only.
    if (rep.packet.is_open()) rep.packet.Close();
    rt.summary = "BW-REP: no reply to convert in " + DiskName(rt, locations.reply_dir);
    EndProgram(kExitSuccess);
  }

  // The reply files go only once the packet that carries them is complete on the disk, so
  // a failure at any point before leaves every reply where it was.
  if (!rep.packet.Sync() || !rep.packet.Close() ||
      rt.host.SyncDirectoryOf(rep.PacketPath()) != kDosOk) {
    FailBlueWaveToRep(rep, "Unable to write reply to file: " + DiskName(rt, rep.PacketPath()));
  }
  for (const std::string& text_path : rep.consumed_texts) dos_unlink(rt, text_path);
  dos_unlink(rt, rep.UpiPath());
  dos_unlink(rt, rep.UplPath());
  rt.host.SyncDirectoryOf(rep.UpiPath());
  rt.summary = "BW-REP: " + GroupedNumber(replies) + " replies -> " +
               DiskName(rt, rep.PacketPath()) + " (" +
               GroupedNumber(dos_filesize(rt, rep.PacketPath())) + " bytes)";
}

}  // namespace corvane
