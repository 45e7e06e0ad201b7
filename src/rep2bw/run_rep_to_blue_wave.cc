#include "rep2bw/run_rep_to_blue_wave.h"

#include "rep2bw/rep_conversion.h"
#include "support/console.h"
#include "support/dos_files.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

void FailRepToBlueWave(RepConversion& conversion, std::string_view message) {
  EndWithLineAndPrompt(conversion.rt.console, message);
}

void RunRepToBlueWave(Runtime& rt, const Locations& locations) {
  RepConversion conversion(rt, locations);
  StartBlueWaveReplies(conversion);
  ConvertRepMessages(conversion);

  // The packet goes only once every reply it held is on the disk: one flush of the file
  // system covers the text files, the .UPI, the .UPL and their directory entries.
  if (!conversion.upi.Close())
    FailRepToBlueWave(conversion, "BlueWave message .UPI header write error!");
  if (!conversion.upl.Close())
    FailRepToBlueWave(conversion, "BlueWave message .UPL header write error!");
  if (rt.host.SyncFileSystemOf(conversion.UpiPath()) != kDosOk)
    FailRepToBlueWave(conversion, "BlueWave message .UPI header write error!");
  conversion.packet.Close();
  dos_unlink(rt, conversion.PacketPath());
  rt.summary = "REP-BW: " +
               GroupedNumber(ReplyRecordCount(dos_filesize(rt, conversion.UpiPath()))) +
               " replies -> " + DiskName(rt, conversion.UpiPath()) + ", " +
               DiskName(rt, conversion.UplPath()) + " and their texts";
}

}  // namespace corvane
