// What kind of packet the members of an archive make, by their names in any letter case;
// the kinds are those of the mode table's rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modes/mode_table.h"

namespace corvane {

struct DetectedPacket {
  PacketKind kind = PacketKind::kBlueWaveMail;
  std::string bbs_id;  // upper case
};

// nullopt with *why set (what was found, and why it is no packet we convert).
std::optional<DetectedPacket> DetectPacketKind(const std::vector<std::string>& names,
                                               std::string* why);

// The kind an archive's name says, by its extension in any case: .SU0 to .SA9 (a weekday
// and a digit, as doors name the day's packets) Blue Wave mail, .QWK QWK mail, .NEW Blue Wave
// replies, .REP QWK replies; nullopt for any other name.
std::optional<PacketKind> KindNamedBy(const std::string& archive_name);

// What a door may insist on with --expect: a word and the kinds it takes.
struct Expectation {
  std::string_view word;
  std::vector<PacketKind> kinds;
  std::string_view described;  // "a mail packet (Blue Wave or QWK)"
};
// nullptr for a word that is none of them.
const Expectation* FindExpectation(std::string_view word);
// "mail, replies, blue-wave-mail, ...", for the usage text and errors.
std::string ExpectationWords();

// The mode that converts packets of the kind.
const Mode& ModeForPacket(PacketKind kind);
// "a Blue Wave mail packet", ...
std::string DescribePacketKind(PacketKind kind);
// ".QWK", ".NEW", ".REP".
std::string OutputExtension(PacketKind kind);

}  // namespace corvane
