#include "convert/packet_kind.h"

#include <map>
#include <set>

#include "support/text.h"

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
  auto only = [&](std::initializer_list<const char*> extensions,
                  PacketKind kind) -> std::optional<DetectedPacket> {
    std::set<std::string> ids;
    for (const char* extension : extensions) {
      auto found = bases.find(extension);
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
  // A mail packet is known by its area and header files; its texts and .INF are checked
  // by the conversion itself, which names what is missing.
  if (auto mail = only({"MIX", "FTI"}, PacketKind::kBlueWaveMail)) return mail;
  if (!why->empty()) return std::nullopt;
  if (auto replies = only({"UPI", "UPL"}, PacketKind::kBlueWaveReplies)) return replies;
  if (!why->empty()) return std::nullopt;
  // The texts of level-3 Blue Wave replies are named 00000.MSG too, but those come with
  // a .UPL, found above.
  if (auto replies = only({"MSG"}, PacketKind::kQwkReplies)) return replies;
  if (!why->empty()) return std::nullopt;

  if (names.empty())
    *why = "the archive holds no files";
  else if (bases.count("DAT") && bases["DAT"].count("MESSAGES"))
    *why = "a QWK mail packet (MESSAGES.DAT), which is read by a QWK reader as it is: " + Listed(names);
  else
    *why = "no Blue Wave or QWK packet files (.MIX/.FTI, .UPI/.UPL, .MSG) among " + Listed(names);
  return std::nullopt;
}

std::string DescribePacketKind(PacketKind kind) {
  switch (kind) {
    case PacketKind::kBlueWaveMail: return "a Blue Wave mail packet";
    case PacketKind::kQwkReplies: return "a QWK reply packet";
    case PacketKind::kBlueWaveReplies: break;
  }
  return "Blue Wave replies";
}

std::string OutputExtension(PacketKind kind) {
  switch (kind) {
    case PacketKind::kBlueWaveMail: return ".QWK";
    case PacketKind::kQwkReplies: return ".NEW";
    case PacketKind::kBlueWaveReplies: break;
  }
  return ".REP";
}

}  // namespace corvane
