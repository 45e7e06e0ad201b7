#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>

#include "modes/rep_bw/extended_reply.h"
#include "modes/rep_bw/rep_to_blue_wave_run.h"
#include "run/console.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {

void ReadRepMessageText(RepToBlueWaveRun& conversion) {
  std::int32_t text_blocks = conversion.header_area.Blocks() - 1;
  // Texts beyond the 511 blocks of a 64 KB buffer are read whole too.
  if (text_blocks < 1 || text_blocks > static_cast<std::int32_t>(kMaxReplyTextBlocks)) {
    EndWithLineAndPrompt(conversion.rt.console,
                         "Invalid message block size! " + NumberToText(text_blocks));
  }
  std::size_t length = static_cast<std::size_t>(text_blocks) * kQwkBlockSize;
  // Room for a CR LF in place of every QWK line end.
  dos_getmem(conversion.rt, conversion.text, 2 * length);
  std::uint8_t* text = conversion.text.data();
  if (conversion.packet.Read(text, length) < length)
    EndWithLineAndPrompt(conversion.rt.console, "Message size mismatch!");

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

namespace {

bool IsNetmailArea(const std::vector<InfArea>& areas, std::uint16_t conference) {
  for (const InfArea& area : areas)
    if (area.conference == conference) return (area.area_flags & area_flags::kNetmail) != 0;
  return false;
}

// The extended reading of the reply: its whole fields into the records, its text without
// the QWKE lines and the block padding.
void ApplyExtendedReply(RepToBlueWaveRun& conversion, std::uint16_t conference,
                        ReplyRecords& records) {
  const HeadersSection* section = nullptr;
  if (auto found = conversion.header_sections.find(conversion.header_offset);
      found != conversion.header_sections.end())
    section = &conversion.headers[found->second];
  char* text = reinterpret_cast<char*>(conversion.text.data());
  const ExtendedReply reply =
      ReadExtendedReply(std::string_view(text, conversion.text_length), section,
                        IsNetmailArea(conversion.areas, conference));
  // The fields stay NUL-terminated, as a door reads them.
  if (!reply.to.empty()) {
    records.upi.SetText(upi::kTo, upi::kNameWidth - 1, reply.to);
    records.upl.SetText(upl::kTo, upl::kNameWidth - 1, reply.to);
  }
  if (!reply.subject.empty()) {
    records.upi.SetText(upi::kSubject, upi::kSubjectWidth - 1, reply.subject);
    records.upl.SetText(upl::kSubject, upl::kSubjectWidth - 1, reply.subject);
  }
  if (reply.destination) {
    records.upl.SetWord(upl::kAttribute, records.upl.Word(upl::kAttribute) | upl::kNetmail);
    const NetAddress& d = *reply.destination;
    const std::uint16_t words[] = {d.zone, d.net, d.node, d.point};
    for (std::size_t k = 0; k < 4; ++k) records.upl.SetWord(upl::kDestination + 2 * k, words[k]);
  }
  std::memmove(text, text + reply.text_start, reply.text_end - reply.text_start);
  conversion.text_length = reply.text_end - reply.text_start;
}

}  // namespace

void WriteBlueWaveReply(RepToBlueWaveRun& conversion) {
  Runtime& rt = conversion.rt;
  const QwkHeader& header = conversion.header_area;
  std::uint16_t conference = ReplyConference(header);
  ++conversion.result.items;
  conversion.result.conferences.insert(conference);
  std::string name;
  File text_file;
  const int created = conversion.names.CreateNextReplyFile(conference, conversion.outputs, &name,
                                                           &text_file);
  if (created == kDosFileExists) {
    EndWithLineAndPrompt(conversion.rt.console,
                         "All reply file names " + ReplyFileNameRange(conference) + " are taken!");
  }
  if (created != kDosOk) RuntimeFailure(created);
  // Doors route a reply by the echo tag of its area.
  std::string area = EchoTagOf(conversion.areas, conference).value_or(NumberToText(conference));
  ReplyRecords records = BuildReplyRecords(rt.host, header, name, area);
  if (conversion.locations.output.extended) ApplyExtendedReply(conversion, conference, records);
  if (!conversion.upi.Write(records.upi.bytes.data(), records.upi.bytes.size()))
    EndWithLineAndPrompt(conversion.rt.console, "BlueWave message .UPI header write error!");
  if (!conversion.upl.Write(records.upl.bytes.data(), records.upl.bytes.size()))
    EndWithLineAndPrompt(conversion.rt.console, "BlueWave message .UPL header write error!");

  // The whole text is in memory: one write, and its flush starts at once on the host's
  // threads while the next replies are written.
  std::size_t written = 0;
  if (int error = text_file.Write(conversion.text.data(), conversion.text_length, &written);
      error != kDosOk)
    RuntimeFailure(error);
  if (int error = text_file.Close(); error != kDosOk) RuntimeFailure(error);
  // A full disk takes only part of the text.
  if (written < conversion.text_length)
    EndWithLineAndPrompt(conversion.rt.console, "BlueWave message text write error! " + name);
  conversion.outputs.StartFlush(conversion.locations.reply_dir + name);
  dos_freemem(conversion.text);
}

std::string HeadersPath(const RepToBlueWaveRun& conversion) {
  return conversion.locations.reply_dir + "HEADERS.DAT";
}

void ReadReplyHeaders(RepToBlueWaveRun& conversion) {
  // A board's reply packets rarely reach a megabyte; this one is no HEADERS.DAT of replies.
  constexpr std::int64_t kLargestHeaders = std::int64_t{16} << 20;
  if (!conversion.locations.output.extended) return;
  StreamFile file(conversion.rt);
  if (file.Open(HeadersPath(conversion), OpenMode::CallerInput()) != kDosOk) return;
  const std::int64_t size = file.Size();
  if (size > kLargestHeaders)
    EndWithLineAndPrompt(conversion.rt.console, "HEADERS.DAT is too large!");
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  if (file.Read(bytes.data(), bytes.size()) < bytes.size())
    EndWithLineAndPrompt(conversion.rt.console, "Error reading HEADERS.DAT!");
  file.Close();
  conversion.headers = ParseHeadersDat(bytes);
  for (std::size_t i = 0; i < conversion.headers.size(); ++i)
    if (std::optional<std::uint32_t> offset = HeadersSectionOffset(conversion.headers[i].name))
      conversion.header_sections.emplace(*offset, i);
  conversion.headers_read = true;
}

void ConvertRepMessages(RepToBlueWaveRun& conversion) {
  // A packet without messages after block 1 (or an empty one) ends the loop at once and
  // leaves .UPI and .UPL with their headers only.
  for (;;) {
    std::size_t got = conversion.packet.Read(conversion.header_area.bytes.data(), kQwkBlockSize);
    if (got == 0) return;
    if (got < kQwkBlockSize)
      EndWithLineAndPrompt(conversion.rt.console, "Error reading reply file message header!");
    ReadRepMessageText(conversion);
    const std::uint32_t blocks = static_cast<std::uint32_t>(conversion.header_area.Blocks());
    WriteBlueWaveReply(conversion);
    conversion.header_offset += blocks * static_cast<std::uint32_t>(kQwkBlockSize);
  }
}

}  // namespace corvane
