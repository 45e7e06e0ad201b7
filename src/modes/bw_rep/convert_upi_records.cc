#include "modes/bw_rep/blue_wave_to_rep_run.h"
#include "modes/bw_rep/upl_file.h"
#include "formats/reply_files.h"
#include "run/text.h"
#include "run/program_end.h"

namespace corvane {

std::int32_t ConvertUpiRecords(BlueWaveToRepRun& rep) {
  Runtime& rt = rep.rt;
  StreamFile upi(rt);
  if (int error = upi.Open(rep.UpiPath(), OpenMode::CallerInput()); error != kDosOk) {
    EndWithLineAndPrompt(rep.rt.console, "Unable to read BlueWave mail reply information file!");
  }
  UpiHeader skipped;
  upi.Read(skipped.data(), skipped.size());
  const std::int64_t size = upi.Size();
  std::int32_t count = ReplyRecordCount(size);
  // A record cut short means the file was cut: converting the whole records and deleting
  // the .UPI would drop the records of every reply after the cut, so the set stays as it is.
  if (count > 0 && (size - static_cast<std::int64_t>(kUpiHeaderSize)) %
                           static_cast<std::int64_t>(kUpiRecordSize) != 0) {
    EndWithLineAndPrompt(rep.rt.console, "BlueWave mail reply information file is cut short!");
  }

  // The .UPI has no reply-to field; a .UPL written beside it (REP-BW writes both) keeps the
  // number, so the reply stays threaded. It is only a help here: whatever is wrong with it
  // leaves the reference blank.
  const std::unordered_map<std::string, std::uint32_t> reply_to =
      count > 0 ? UplReplyToByName(rt, rep.UplPath())
                : std::unordered_map<std::string, std::uint32_t>{};

  for (std::int32_t k = 0; k < count; ++k) {
    UpiRecord record;
    upi.Read(record.bytes.data(), record.bytes.size());
    rep.header = QwkHeader::Blank();
    PutReplyNames(rep.header, record.Field(upi::kFrom, upi::kNameWidth),
                  record.Field(upi::kTo, upi::kNameWidth),
                  record.Field(upi::kSubject, upi::kSubjectWidth));
    PutReplyQwkeLines(rep, record.Field(upi::kTo, upi::kNameWidth),
                      record.Field(upi::kSubject, upi::kSubjectWidth));
    PutReplyDateTime(rep, record.Long(upi::kUnixTime));
    std::string file_name = record.Text(upi::kFileName, upi::kFileNameWidth);
    std::string key = file_name;
    UpperCase(key);
    if (auto found = reply_to.find(key); found != reply_to.end())
      PutUplReference(rep.header, found->second);
    // Readers mark a private reply in bit 0 of the word or with 0x40 in its low byte.
    std::uint16_t flags = record.Word(upi::kReplyFlags);
    bool is_private = BitIsSet(0, flags) || (record.bytes[upi::kReplyFlags] & upi::kPrivateFlag) != 0;
    AppendRepMessage(rep, file_name, DigitsToWord(NameOf(file_name)), is_private,
                     ReplyLineEnds::kCarriageReturn);
  }
  upi.Close();
  return count;
}

}  // namespace corvane
