#include "convert/output_summary.h"

#include <algorithm>
#include <array>
#include <set>

#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "host/file_moves.h"
#include "support/stream_file.h"
#include "support/text.h"

namespace corvane {
namespace {

constexpr std::size_t kNdxRecordSize = 5;

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Upper(std::string text) {
  UpperCase(text);
  return text;
}

// Conference indexes (NNN.NDX) give both figures of a mail packet.
OutputFigures CountQwkMail(const std::string& directory, const std::vector<std::string>& names) {
  OutputFigures figures;
  for (const std::string& name : names) {
    const std::string upper = Upper(name);
    if (upper.size() < 5 || upper.substr(upper.size() - 4) != ".NDX" ||
        !AllDigits(upper.substr(0, upper.size() - 4)))
      continue;
    const long long size = RegularFileSize(directory + "/" + name);
    if (size <= 0) continue;
    figures.items += size / static_cast<long long>(kNdxRecordSize);
    ++figures.conferences;
  }
  return figures;
}

// A reply text per reply, named CONFERENCE.NNN.
OutputFigures CountBlueWaveReplies(const std::string& directory, const std::vector<std::string>& names,
                                   const std::string& bbs_id) {
  OutputFigures figures;
  std::set<std::string> conferences;
  for (const std::string& name : names) {
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && AllDigits(name.substr(0, dot)) && AllDigits(name.substr(dot + 1)))
      conferences.insert(name.substr(0, dot));
    if (Upper(name) == bbs_id + ".UPI")
      figures.items = ReplyRecordCount(RegularFileSize(directory + "/" + name));
  }
  figures.conferences = static_cast<std::int64_t>(conferences.size());
  return figures;
}

// The headers of the reply packet, block by block.
OutputFigures CountQwkReplies(Runtime& rt, const std::string& path) {
  OutputFigures figures;
  StreamFile packet(rt);
  if (packet.Open(path) != kDosOk) return figures;
  const std::int64_t size = packet.Size();
  std::set<std::uint16_t> conferences;
  std::array<std::uint8_t, kQwkBlockSize> header{};
  for (std::int64_t at = kQwkBlockSize; at + static_cast<std::int64_t>(kQwkBlockSize) <= size;) {
    packet.Seek(at);
    if (packet.Read(header.data(), header.size()) < header.size()) break;
    const std::int32_t blocks = DigitsToLong(
        std::string_view(reinterpret_cast<const char*>(header.data()) + qwk::kBlocks, qwk::kBlocksWidth));
    ++figures.items;
    conferences.insert(GetWord(header.data() + qwk::kConference));
    at += static_cast<std::int64_t>(std::max<std::int32_t>(blocks, 1)) * kQwkBlockSize;
  }
  packet.Close();
  figures.conferences = static_cast<std::int64_t>(conferences.size());
  return figures;
}

std::string Counted(std::int64_t count, const char* one, const char* many) {
  return NumberToText(count) + " " + (count == 1 ? one : many);
}

}  // namespace

OutputFigures CountOutput(Runtime& rt, PacketKind kind, const std::string& directory,
                          const std::vector<std::string>& names, const std::string& bbs_id) {
  switch (kind) {
    case PacketKind::kBlueWaveMail: return CountQwkMail(directory, names);
    case PacketKind::kQwkReplies: return CountBlueWaveReplies(directory, names, bbs_id);
    case PacketKind::kBlueWaveReplies: break;
  }
  for (const std::string& name : names)
    if (Upper(name) == bbs_id + ".MSG") return CountQwkReplies(rt, directory + "/" + name);
  return {};
}

std::string SummaryText(PacketKind kind, const OutputFigures& figures, std::uint64_t bytes) {
  const bool mail = kind == PacketKind::kBlueWaveMail;
  return Counted(figures.items, mail ? "message" : "reply", mail ? "messages" : "replies") + " in " +
         Counted(figures.conferences, "conference", "conferences") + ", " +
         Counted(static_cast<std::int64_t>(bytes), "byte", "bytes");
}

}  // namespace corvane
