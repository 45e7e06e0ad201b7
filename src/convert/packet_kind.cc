#include "convert/packet_kind.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "run/text.h"

namespace corvane {
namespace {

// Base names (upper case, 1 to 8 characters: the packet id) by extension.
std::map<std::string, std::set<std::string>> BasesByExtension(const std::vector<std::string>& names) {
  std::map<std::string, std::set<std::string>> bases;
  for (std::string name : names) {
    UpperCase(name);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot > 8) continue;
    bases[name.substr(dot + 1)].insert(name.substr(0, dot));
  }
  return bases;
}

std::string Listed(const std::vector<std::string>& names) {
  if (names.empty()) return "no files";
  std::string text;
  const std::size_t shown = std::min<std::size_t>(names.size(), 12);
  for (std::size_t k = 0; k < shown; ++k) text += (k ? ", " : "") + names[k];
  if (names.size() > shown)
    text += " and " + NumberToText(static_cast<std::int64_t>(names.size() - shown)) + " more";
  return text;
}

}  // namespace

std::optional<DetectedPacket> DetectPacketKind(const std::vector<std::string>& names,
                                               std::string* why) {
  auto bases = BasesByExtension(names);
  auto only = [&](const PacketForm& form) -> std::optional<DetectedPacket> {
    const PacketKind kind = form.kind;
    std::set<std::string> ids;
    for (std::string_view extension : form.members) {
      if (extension.empty()) continue;
      auto found = bases.find(std::string(extension));
      if (found != bases.end()) ids.insert(found->second.begin(), found->second.end());
    }
    // The QWK mail packet's own MESSAGES.DAT and CONTROL.DAT are no Blue Wave .DAT.
    if (kind == PacketKind::kBlueWaveMail) {
      ids.erase("MESSAGES");
      ids.erase("CONTROL");
    }
    if (ids.empty()) return std::nullopt;
    if (ids.size() > 1) {
      std::string listed;
      for (const std::string& id : ids) listed += (listed.empty() ? "" : ", ") + id;
      *why = "the archive holds packets of more than one board (" + listed + "): " + Listed(names);
      return std::nullopt;
    }
    return DetectedPacket{kind, *ids.begin()};
  };

  why->clear();
  // In table order: a mail packet is known by its area and header files (its texts and .INF
  // are checked by the conversion itself, which names what is missing); the texts of
  // level-3 Blue Wave replies are named 00000.MSG too, but those come with a .UPL, found
  // before the .MSG of QWK replies.
  std::string known;
  for (const Mode& mode : Modes()) {
    if (auto packet = only(mode.packet)) return packet;
    if (!why->empty()) return std::nullopt;
    std::string members;
    for (std::string_view extension : mode.packet.members)
      if (!extension.empty()) (members += members.empty() ? "." : "/.") += extension;
    if (!members.empty()) (known += known.empty() ? "" : ", ") += members;
  }

  // A QWK mail packet names no board in its file names; the caller takes the id from the
  // archive's name.
  if (bases.count("DAT") && bases["DAT"].count("MESSAGES")) return DetectedPacket{PacketKind::kQwkMail, ""};
  if (names.empty())
    *why = "the archive holds no files";
  else
    *why = "no Blue Wave or QWK packet files (" + known + ") among " + Listed(names);
  return std::nullopt;
}

std::optional<PacketKind> KindNamedBy(const std::string& archive_name) {
  std::string name = archive_name.substr(archive_name.find_last_of('/') + 1);
  UpperCase(name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string extension = name.substr(dot + 1);
  if (extension == "NEW") return PacketKind::kBlueWaveReplies;
  if (extension == "REP") return PacketKind::kQwkReplies;
  if (extension == "QWK") return PacketKind::kQwkMail;
  static constexpr std::array<std::string_view, 7> kDays = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  if (extension.size() == 3 && extension[2] >= '0' && extension[2] <= '9' &&
      std::ranges::find(kDays, std::string_view(extension).substr(0, 2)) != kDays.end())
    return PacketKind::kBlueWaveMail;
  return std::nullopt;
}

namespace {

const std::vector<Expectation>& Expectations() {
  static const std::vector<Expectation> expectations = {
      {"mail", {PacketKind::kBlueWaveMail, PacketKind::kQwkMail}, "a mail packet (Blue Wave or QWK)"},
      {"replies", {PacketKind::kBlueWaveReplies, PacketKind::kQwkReplies}, "replies (Blue Wave or QWK)"},
      {"blue-wave-mail", {PacketKind::kBlueWaveMail}, "a Blue Wave mail packet"},
      {"qwk-mail", {PacketKind::kQwkMail}, "a QWK mail packet"},
      {"blue-wave-replies", {PacketKind::kBlueWaveReplies}, "Blue Wave replies"},
      {"qwk-replies", {PacketKind::kQwkReplies}, "a QWK reply packet"},
  };
  return expectations;
}

}  // namespace

const Expectation* FindExpectation(std::string_view word) {
  for (const Expectation& expectation : Expectations())
    if (expectation.word == word) return &expectation;
  return nullptr;
}

std::string ExpectationWords() {
  std::string words;
  for (const Expectation& expectation : Expectations())
    (words += words.empty() ? "" : ", ") += expectation.word;
  return words;
}

const Mode& ModeForPacket(PacketKind kind) {
  const std::span<const Mode> modes = Modes();
  return *std::ranges::find(modes, kind, [](const Mode& mode) { return mode.packet.kind; });
}

std::string DescribePacketKind(PacketKind kind) {
  return std::string(ModeForPacket(kind).packet.described);
}

std::string OutputExtension(PacketKind kind) {
  return std::string(ModeForPacket(kind).packet.output_extension);
}

}  // namespace corvane
