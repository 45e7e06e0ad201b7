/*
 * Walks the .MIX area records in file order and converts the messages of each area that has some.
 * An area record gives the message count, the conference number and the place of its first .FTI
 * record; each .FTI record then leads to its text. The steps for a message pass their results on
 * through the shared state, so their order matters.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "bw2qwk/bw_qwk_state.h"
#include "formats/area_number.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

namespace {

// Reads one whole record; the end of the file gives false, a partial record ends the
// run as a failed read.
bool ReadRecord(StreamFile& file, std::uint8_t* record, std::size_t size) {
  std::size_t got = file.Read(record, size);
  if (got == 0 && size > 0) return false;
  if (got < size) RuntimeFailure(kRuntimeDiskReadError);
  return true;
}

// "conf  number to subject", conference right-aligned in five columns; the line break
// comes first and the line stays open.
void WriteListingLine(BwQwkState& state) {
  char line[128];
  char* p = line;
  *p++ = '\r';
  *p++ = '\n';
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, state.conference_number).ptr;
  // Conference 12 gets three blanks in front, a five-digit number none.
  for (std::ptrdiff_t pad = 5 - (end - digits); pad > 0; --pad) *p++ = ' ';
  p = std::copy(digits, end, p);
  *p++ = ' ';
  *p++ = ' ';
  const auto* h = reinterpret_cast<const char*>(state.header.bytes.data());
  p = std::copy_n(h + qwk::kNumber, qwk::kNumberWidth, p);
  *p++ = ' ';
  p = std::copy_n(h + qwk::kTo, qwk::kNameWidth, p);
  *p++ = ' ';
  p = std::copy_n(h + qwk::kSubject, qwk::kNameWidth, p);
  state.rt.console.Write(std::string_view(line, p - line));
}

void ConvertArea(BwQwkState& state, const MixRecord& area) {
  const std::uint8_t* m = area.data();
  std::uint16_t message_count = GetWord(m + mix::kMessageCount);
  state.conference_number = ConferenceOfAreaNumber(m + mix::kAreaNumber);
  // Rounding down and multiplying back puts the seek at the start of a record even when the offset
  // points inside one.
  std::uint32_t first_record = GetLong(m + mix::kHeaderOffset) / fti::kRecordSize;
  state.fti.Seek(static_cast<std::int64_t>(first_record) * fti::kRecordSize);
  for (std::uint32_t i = 0; i < message_count; ++i) {
    // The area's count promises this record, so the end of the file is a failure here, while in
    // the .MIX it ends the loop.
    if (!ReadRecord(state.fti, state.record.data(), fti::kRecordSize))
      RuntimeFailure(kRuntimeDiskReadError);
    // Counted before FinishMessage, which passes the counter to the QWK header.
    ++state.message_counter;
    const std::uint8_t* r = state.record.data();
    ReadMessageText(state, GetLong(r + fti::kTextOffset),
                    static_cast<std::int32_t>(GetLong(r + fti::kTextLength)));
    BuildMessageText(state);
    FinishMessage(state);
    // Comes last because it prints from the header that FinishMessage has just built.
    WriteListingLine(state);
  }
}

}  // namespace

void ConvertAllAreas(BwQwkState& state) {
  StreamFile mix_file(state.rt);
  if (mix_file.Open(PacketFilePath(state, ".MIX")) != kDosOk)
    ReportFailure(state.rt, state.locations.bbs_id + ".MIX open error!");
  MixRecord area;
  while (ReadRecord(mix_file, area.data(), area.size())) {
    // An area without messages is skipped before its header offset is used.
    if (GetWord(area.data() + mix::kMessageCount) == 0) continue;
    ConvertArea(state, area);
  }
  state.rt.console.Write("\r\n\r\n");
  mix_file.Close();
}

}  // namespace corvane
