/*
 * Judges a member by its type, name and declared size, before its data is extracted. DecideMember
 * runs its tests in a fixed order and the first that fails gives the reason; IsPacketFileName then
 * tells the extraction whether the member may be left out at all. ExpansionLimit bounds the data
 * that really comes out.
 */
#include "convert/member_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formats/reply_files.h"
#include "run/text.h"

namespace corvane {

std::uint64_t ExpansionLimit(std::uint64_t archive_size) {
  // Compared by division first, so the product cannot overflow. A 1 MiB archive may expand to 64 +
  // 40 = 104 MiB; for 102 MiB the sum would be 4,144 MiB and is cut to 4,096.
  const std::uint64_t scaled =
      archive_size > (kExpansionCeiling / kExpansionFactor) ? kExpansionCeiling
                                                            : archive_size * kExpansionFactor;
  return std::min(kExpansionCeiling, kExpansionAllowance + scaled);
}

std::string LastNameComponent(const std::string& name) {
  std::size_t at = name.find_last_of("/\\");
  return at == std::string::npos ? name : name.substr(at + 1);
}

bool IsPacketFileName(const std::string& name) {
  std::string base = LastNameComponent(name);
  if (base.empty() || base[0] == '.') return false;  // "._X.DAT" of a Mac's zip, say
  std::size_t dot = base.rfind('.');
  // An empty extension has to be turned away here: all_of below is true for an empty range and
  // would take "X." for a reply text.
  if (dot == std::string::npos || dot + 1 == base.size()) return false;
  std::string extension = base.substr(dot + 1);
  UpperCase(extension);
  static constexpr std::array<std::string_view, 10> kPacketExtensions = {
      "INF", "MIX", "FTI", "DAT", "XTI", "MSG", "UPI", "UPL", "NDX", "REQ"};
  if (std::find(kPacketExtensions.begin(), kPacketExtensions.end(), extension) !=
      kPacketExtensions.end())
    return true;
  // Reply texts are named CONFERENCE.NNN, and past the 999th CONFERENCE.A00 and on.
  return std::all_of(extension.begin(), extension.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
         ReplyNumberOf(extension) > 0;
}

namespace {

MemberDecision Skip(std::string reason) {
  MemberDecision decision;
  decision.action = MemberAction::kSkip;
  decision.reason = std::move(reason);
  return decision;
}

const char* TypeText(MemberType type) {
  switch (type) {
    case MemberType::kSymbolicLink: return "a symbolic link";
    case MemberType::kHardLink: return "a hard link";
    case MemberType::kDevice: return "a device";
    case MemberType::kFifo: return "a FIFO";
    case MemberType::kSocket: return "a socket";
    default: return "not a regular file";
  }
}

}  // namespace

MemberDecision DecideMember(const ArchiveMember& member) {
  // Comes before the name checks, so a directory is passed over in silence whatever its name.
  if (member.type == MemberType::kDirectory) return MemberDecision{MemberAction::kIgnore, {}, {}};
  if (member.type != MemberType::kRegular) return Skip(TypeText(member.type));
  const std::string& name = member.name;
  if (name.empty()) return Skip("no name");
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
    return Skip("an absolute name");
  // Every component is looked at, whichever separator: "a/../../x" and "..\x" alike.
  std::size_t start = 0;
  // The last round may start at size(), where compare is still valid and sees an empty component,
  // as after "a/". In "a/.." the second round covers 2 to 4 and finds the "..".
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return Skip("a name with \"..\"");
    start = end + 1;
  }
  std::string base = LastNameComponent(name);
  if (base.empty() || base == "." || base == "..") return Skip("no file name");
  // Read as unsigned, so that bytes from 0x80 up do not turn negative and pass for control
  // characters.
  for (unsigned char c : base)
    if (c < 0x20 || c == 0x7F) return Skip("a control character in its name");
  if (base[0] == '.') return Skip("a hidden name");
  // A member that declares no size passes here; CopyMember holds it to the same limit as its bytes
  // come out.
  if (member.size && *member.size > kMemberSizeLimit)
    return Skip("larger than a packet file can be (" + NumberToText(static_cast<std::int64_t>(*member.size)) +
                " bytes)");
  MemberDecision decision;
  decision.action = MemberAction::kTake;
  decision.name = base;
  return decision;
}

}  // namespace corvane
