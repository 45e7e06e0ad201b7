// The commit record: what a run is about to rename and delete in the directory it holds
// locked, written and flushed before the first of those changes. A run killed among them
// leaves it behind, and the next run that locks the directory finishes the changes it
// names. Each change is one the next run can make again without harm, so a record that
// outlives its commit (its deletion lost in a crash) changes nothing more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The record's name in the locked directory (hidden, and no name a reply set or a packet
// uses). Reply texts of that name are refused, as the program's own files are.
inline constexpr std::string_view kCommitRecordName = ".corvane-commit";

// Records beyond this are no record of ours (one names every reply text of its run).
inline constexpr std::uint64_t kMaxCommitRecordBytes = 16u << 20;

// Which file a consumed input was when the record was written: the next run deletes a
// name only while it is still that file, never a new upload of the same name.
struct InputIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const InputIdentity&) const = default;
};

// Every name is an entry of the locked directory, without a directory part.
struct CommitRecord {
  // An earlier file of an output's name, kept as name.N before the output replaces it.
  struct Keep {
    std::string name;
    int number = 0;
  };
  // An output: its temporary renamed over its name.
  struct Place {
    std::string temporary;
    std::string name;
  };
  // A consumed input, deleted once the outputs are in place. A required one that will not
  // go is a failure; the others stay where they are (the packet modes' old habit).
  struct Drop {
    std::string name;
    InputIdentity identity;
    bool required = true;
  };

  std::vector<Keep> keeps;
  std::vector<Place> places;  // in the order they are renamed
  // Earlier regular files of these names, in any letter case, that would point into the
  // new outputs (index files of conferences the new packet has not).
  std::vector<std::string> stale;
  // The inputs in groups, deleted group after group: a run ended between two groups must
  // leave nothing a rerun would convert again.
  std::vector<std::vector<Drop>> drops;
};

// The record's bytes: text lines, names escaped, ending with its length and a checksum.
std::string EncodeCommitRecord(const CommitRecord& record);
// The record, or nullopt when the bytes are cut, changed or name anything that is not ours
// to rename or delete (see IsCommitRecordSound).
std::optional<CommitRecord> DecodeCommitRecord(std::string_view bytes);
// The names the modes write into the directory they lock, which a record may rename
// temporaries to: QWK packet files, reply sets and reply packets, index files and the
// reply texts REP-BW numbers. Outputs of other names (a report the options place
// elsewhere) go in place before the record is written.
bool IsCommitOutputName(std::string_view name);
// Whether every name is one the program itself writes or consumes in the directory: a
// plain entry name; an output of a name the modes write (their packet, reply and index
// files); the temporary of exactly that output; a kept name of an output of the record;
// inputs that are no output and no hidden file. A record forged by an upload can ask no
// more than a run of ours would do.
bool IsCommitRecordSound(const CommitRecord& record);

}  // namespace corvane
