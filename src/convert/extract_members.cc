/*
 * Walks the archive once in its own order, deciding on each member, then copying the accepted ones
 * under a shrinking byte budget. Any refusal leaves by an exception, and files extracted before it
 * are not removed here. Names and bytes gather in the result, which is returned only when the walk
 * ends without an error.
 */
#include "convert/extract_members.h"

#include <set>

#include "convert/convert_failure.h"
#include "convert/member_rules.h"
#include "support/text.h"

namespace corvane {
namespace {

std::string Upper(std::string text) {
  UpperCase(text);
  return text;
}

std::string Bytes(std::uint64_t count) {
  return NumberToText(static_cast<std::int64_t>(count)) + " bytes";
}

}  // namespace

ExtractedMembers ExtractMembers(ArchiveReader& reader, const std::string& archive_name,
                                std::uint64_t archive_size, const std::string& directory,
                                const std::function<void(const std::string&)>& warn,
                                const std::function<void()>& check_signals) {
  ExtractedMembers extracted;
  const std::uint64_t expansion_limit = ExpansionLimit(archive_size);
  std::set<std::string> taken;  // upper case: the conversions find names in any case
  std::size_t members = 0;
  std::string error;
  while (std::optional<ArchiveMember> member = reader.Next(&error)) {
    check_signals();
    // Counts directories and skipped members too, so an archive of nothing but ignored entries is
    // also bounded.
    if (++members > kMemberCountLimit)
      FailConvert(archive_name + ": more than " +
                  NumberToText(static_cast<std::int64_t>(kMemberCountLimit)) +
                  " members; refused");
    const MemberDecision decision = DecideMember(*member);
    if (decision.action == MemberAction::kIgnore) continue;
    if (decision.action == MemberAction::kSkip) {
      // Losing a packet file would lose mail, so it refuses the archive; another file costs only a
      // warning.
      if (IsPacketFileName(member->name))
        FailConvert(archive_name + ": member \"" + member->name + "\" is " + decision.reason +
                    "; refused, since the packet would be incomplete without it");
      warn("skipped member \"" + member->name + "\": " + decision.reason);
      continue;
    }
    // Tested before the copy, so a second "a.dat" cannot overwrite an extracted "A.DAT".
    if (!taken.insert(Upper(decision.name)).second)
      FailConvert(archive_name + ": \"" + decision.name +
                  "\" is in the archive twice (letter case aside); refused");

    // Cannot wrap below zero as long as each copy reports no more bytes than its limit. A 1 MiB
    // archive may expand to 104 MiB; after 100 MiB, room is 4 MiB.
    const std::uint64_t room = expansion_limit - extracted.bytes;
    const std::uint64_t limit = std::min(kMemberSizeLimit, room);
    const MemberCopy copy = reader.CopyDataTo(directory + "/" + decision.name, limit, check_signals);
    extracted.bytes += copy.bytes;
    switch (copy.result) {
      case CopyResult::kDone:
        break;
      case CopyResult::kTooLarge:
        // Tells which bound was hit: a limit equal to the member maximum blames the member, a
        // smaller one the archive's total.
        if (limit == kMemberSizeLimit)
          FailConvert(archive_name + ": member \"" + member->name + "\" is larger than a packet file can be (" +
                      Bytes(kMemberSizeLimit) + "); refused");
        FailConvert(archive_name + ": expands to more than " + Bytes(expansion_limit) +
                    " (the limit for an archive of " + Bytes(archive_size) +
                    "); refused as a decompression bomb");
      case CopyResult::kReadError:
        FailConvert(archive_name + ": cannot read member \"" + member->name + "\": " + copy.error);
      case CopyResult::kWriteError:
        FailConvert("cannot extract \"" + member->name + "\" into " + directory + ": " + copy.error);
    }
    extracted.names.push_back(decision.name);
  }
  // The loop ends alike at the archive's end and at damage; only the error text tells them apart.
  if (!error.empty()) FailConvert(archive_name + ": damaged archive: " + error);
  return extracted;
}

}  // namespace corvane
