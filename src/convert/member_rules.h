// Which members of a stranger's archive are taken, under what name, and how much they may
// expand to. Packet archives are flat: a member is taken under the last component of its
// name, so that a zipped folder still converts; absolute names, "..", links, devices and
// FIFOs are never taken.
#pragma once

#include <cstdint>
#include <string>

#include "host/archive_reader.h"

namespace corvane {

// No member of a packet can be larger: the packet formats address texts with signed 32-bit
// offsets and sizes.
inline constexpr std::uint64_t kMemberSizeLimit = 0x7FFFFFFF;
// All members together may expand to at most 64 MiB plus 40 times the archive's size,
// and never beyond 4 GiB: text packs 3-10 fold, so every real packet fits, while a
// decompression bomb is stopped after a bounded amount of disk.
inline constexpr std::uint64_t kExpansionAllowance = 64ull << 20;
inline constexpr std::uint64_t kExpansionFactor = 40;
inline constexpr std::uint64_t kExpansionCeiling = 4ull << 30;
// More members than any packet has (a reply archive holds a file per reply).
inline constexpr std::size_t kMemberCountLimit = 100000;

std::uint64_t ExpansionLimit(std::uint64_t archive_size);

enum class MemberAction {
  kTake,    // extracted as name
  kIgnore,  // a directory entry: nothing to say
  kSkip,    // left out with a warning (reason)
};

struct MemberDecision {
  MemberAction action = MemberAction::kSkip;
  std::string name;    // kTake: the plain file name to extract to
  std::string reason;  // kSkip: why, for the warning
};

MemberDecision DecideMember(const ArchiveMember& member);

// The last component of a member name, whichever separator it uses.
std::string LastNameComponent(const std::string& name);
// Whether a file of this name can be part of a packet (by its extension, in any case): a
// member of such a name that cannot be taken makes the whole archive refused, since
// converting without it would lose messages.
bool IsPacketFileName(const std::string& name);

}  // namespace corvane
