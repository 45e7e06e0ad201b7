/*
 * Walks the archive once, in order, and lets DecideMember judge each entry. A member taken streams
 * through CopyMember into its file; one passed over goes through SkipData and is charged to the
 * same total. That total, expanded, is carried from member to member, so many small ones cannot
 * get past the bound that stops a large one. Refusals and failures leave through FailConvert, so a
 * result is returned only once the whole archive has been read.
 */
#include "convert/extract_members.h"

#include <set>
#include <vector>

#include "host/file.h"
#include "host/file_moves.h"

#include "convert/convert_failure.h"
#include "convert/member_rules.h"
#include "run/text.h"

namespace corvane {
namespace {

std::string Upper(std::string text) {
  UpperCase(text);
  return text;
}

std::string Bytes(std::uint64_t count) {
  return NumberToText(static_cast<std::int64_t>(count)) + " bytes";
}

[[noreturn]] void FailAsBomb(const std::string& archive_name, std::uint64_t limit,
                             std::uint64_t archive_size) {
  FailConvert(archive_name + ": expands to more than " + Bytes(limit) + " (the limit for an archive of " +
              Bytes(archive_size) + "); refused as a decompression bomb");
}

enum class CopyResult { kDone, kTooLarge, kReadError, kWriteError };

struct MemberCopy {
  CopyResult result = CopyResult::kDone;
  std::uint64_t bytes = 0;  // written to the file
  std::string error;        // what failed, for kReadError and kWriteError
};

// The data of the member Next returned last, into a new file at path. Stops with kTooLarge
// as soon as more than limit bytes come out, leaving the part written. between_blocks may
// end the run by throwing; the file is closed then.
MemberCopy CopyMember(Host& host, ArchiveReader& reader, const std::string& path,
                      std::uint64_t limit, const std::function<void()>& between_blocks) {
  MemberCopy copy;
  auto write_error = [&](const Status& code) {
    copy.result = CopyResult::kWriteError;
    copy.error = FailureReason(host, path, code);
  };
  File file;
  if (Status code = File::CreateNew(host, path, &file); code != kDosOk) {
    write_error(code);
    return copy;
  }
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const long got = reader.ReadData(buffer.data(), buffer.size(), &copy.error);
    if (got == 0) break;
    if (got < 0) {
      copy.result = CopyResult::kReadError;
      break;
    }
    // copy.bytes never exceeds limit, so the subtraction cannot wrap. The block that would pass
    // the limit is not written: with a limit of 300,000 and full blocks of 262,144, the second
    // finds 37,856 left and the file keeps only the first. Exactly limit bytes are still accepted.
    if (static_cast<std::uint64_t>(got) > limit - copy.bytes) {
      copy.result = CopyResult::kTooLarge;
      break;
    }
    std::size_t written = 0;
    const Status code = file.Write(buffer.data(), static_cast<std::size_t>(got), &written);
    // A short write that reports no error is turned into a full disk, so a truncated file does not
    // pass as done.
    if (code != kDosOk || written != static_cast<std::size_t>(got)) {
      write_error(code != kDosOk ? code : code.WithCode(kDosDiskFull));
      break;
    }
    copy.bytes += static_cast<std::uint64_t>(got);
    between_blocks();
  }
  // A failure to close counts as a write error, but it must not replace an earlier result, whose
  // reason is the one to report.
  if (Status code = file.Close(); code != kDosOk && copy.result == CopyResult::kDone) write_error(code);
  return copy;
}

}  // namespace

ExtractedMembers ExtractMembers(Host& host, ArchiveReader& reader, const std::string& archive_name,
                                std::uint64_t archive_size, const std::string& directory,
                                const std::function<void(const std::string&)>& warn,
                                const std::function<void()>& check_signals) {
  ExtractedMembers extracted;
  const std::uint64_t expansion_limit = ExpansionLimit(archive_size);
  std::uint64_t expanded = 0;   // decompressed so far, members passed over included
  std::set<std::string> taken;  // upper case: the conversions find names in any case
  std::size_t members = 0;
  std::string error;
  while (std::optional<ArchiveMember> member = reader.Next(&error)) {
    check_signals();
    // Directories and skipped members count too: the 100,000th entry passes, the next one refuses
    // the archive.
    if (++members > kMemberCountLimit)
      FailConvert(archive_name + ": more than " +
                  NumberToText(static_cast<std::int64_t>(kMemberCountLimit)) +
                  " members; refused");
    const MemberDecision decision = DecideMember(*member);
    if (decision.action != MemberAction::kTake) {
      // A symbolic link named MYBBS.DAT refuses the archive, while one named README is only warned
      // about. A directory is kIgnore, so it refuses nothing even under such a name.
      if (decision.action == MemberAction::kSkip && IsPacketFileName(member->name))
        FailConvert(archive_name + ": member \"" + member->name + "\" is " + decision.reason +
                    "; refused, since the packet would be incomplete without it");
      // What it takes to pass over a member counts toward the bound as an extracted one.
      const ArchiveReader::Skipped skipped = reader.SkipData(expansion_limit - expanded, check_signals);
      expanded += skipped.decompressed;
      if (skipped.result == ArchiveReader::Skipped::kTooLarge) FailAsBomb(archive_name, expansion_limit, archive_size);
      if (skipped.result == ArchiveReader::Skipped::kReadError)
        FailConvert(archive_name + ": cannot read member \"" + member->name + "\": " + skipped.error);
      if (decision.action == MemberAction::kSkip)
        warn("skipped member \"" + member->name + "\": " + decision.reason);
      continue;
    }
    // Folders are dropped from the names, so a/X.DAT and b/x.dat collide here, before the second
    // is written.
    if (!taken.insert(Upper(decision.name)).second)
      FailConvert(archive_name + ": \"" + decision.name +
                  "\" is in the archive twice (letter case aside); refused");

    // Cannot wrap: a copy stays within the room it was given, and a skip reported as too large has
    // already ended the run.
    const std::uint64_t room = expansion_limit - expanded;
    const std::uint64_t limit = std::min(kMemberSizeLimit, room);
    const MemberCopy copy = CopyMember(host, reader, directory + "/" + decision.name, limit, check_signals);
    extracted.bytes += copy.bytes;
    expanded += copy.bytes;
    switch (copy.result) {
      case CopyResult::kDone:
        break;
      case CopyResult::kTooLarge:
        // The smaller bound names the cause: with 3 GiB of room left the member itself is too
        // large, with 1 GiB left it is the archive as a whole.
        if (limit == kMemberSizeLimit)
          FailConvert(archive_name + ": member \"" + member->name + "\" is larger than a packet file can be (" +
                      Bytes(kMemberSizeLimit) + "); refused");
        FailAsBomb(archive_name, expansion_limit, archive_size);
      case CopyResult::kReadError:
        FailConvert(archive_name + ": cannot read member \"" + member->name + "\": " + copy.error);
      case CopyResult::kWriteError:
        FailConvert("cannot extract \"" + member->name + "\" into " + directory + ": " + copy.error);
    }
    extracted.names.push_back(decision.name);
  }
  // The loop ends both after the last member and on damage; only the text in error tells the two
  // apart.
  if (!error.empty()) FailConvert(archive_name + ": damaged archive: " + error);
  return extracted;
}

}  // namespace corvane
