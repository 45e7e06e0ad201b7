// The fuzz targets: each runs one arbitrary input through a part of the program in-process,
// in a scratch directory in a memory host, and checks what must hold whatever the input (no input file lost
// or changed by a failed run, nothing touched outside the run's directories, no handle left
// open, only exit codes of the table). libFuzzer harnesses (fuzz/) and the replay of saved
// inputs (tests/robustness) share them.
//
// A fuzz input holding files is a sequence of records, each a 4-byte little-endian length
// and that many bytes (cut short at the end of the input); 0xFFFFFFFF stands for a missing
// file. The last file of a fixed set takes whatever the input has left.
//
// An input of a target that lays out files may start with kTypedLayoutMark: then a type
// byte comes before each file (before its record, or before the rest for the last one).
// Its low three bits are a FuzzFileType, the bits above choose the other file a link or a
// second name is made to. Entries other than regular files take no record. Inputs without
// the mark lay every file as a regular one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/test_dir.h"

namespace corvane::testing {

using FuzzBytes = std::span<const std::uint8_t>;

class FuzzInput {
 public:
  explicit FuzzInput(FuzzBytes data) : data_(data) {}
  // The next length-prefixed file; nullopt for a missing one or an ended input.
  std::optional<std::string> NextFile();
  // One byte (0 once the input has ended).
  std::uint8_t NextByte();
  // Takes the next byte when it is this one.
  bool Take(std::uint8_t byte);
  // Everything not taken yet.
  std::string Rest();
  bool ended() const { return at_ >= data_.size(); }

 private:
  FuzzBytes data_;
  std::size_t at_ = 0;
};

// The record NextFile reads back (nullopt: the missing-file mark).
std::string EncodeFuzzFile(const std::optional<std::string>& bytes);

constexpr std::uint8_t kTypedLayoutMark = 0xF7;
enum class FuzzFileType : std::uint8_t {
  kRegular,
  kLinkInSet,     // a symbolic link to a file of the set (another or itself)
  kLinkOutside,   // a symbolic link to a file beside the run's directories
  kLinkDangling,  // a symbolic link to nothing
  kFifo,
  kDirectory,
  kSecondName,    // another name of a regular file read before it
};
// A type byte and, for a regular file, its record (other: the index of the file it names).
std::string EncodeTypedFile(FuzzFileType type, const std::optional<std::string>& bytes,
                            std::uint8_t other = 0);

// Every target runs on a memory host of its own, freed with the run; all but the archive
// one in a scratch directory there. Once KeepFuzzScratch was called, the last run's scratch
// is kept, and FuzzScratch gives it with what the run left there.
void KeepFuzzScratch();
const TestDir& FuzzScratch();

// BW-QWK on BBS.INF, .MIX, .FTI and .DAT, in that order (the .DAT takes the rest).
std::string FuzzBlueWaveToQwk(FuzzBytes data);
// QWK-BW on CONTROL.DAT, TOREADER.EXT, HEADERS.DAT and MESSAGES.DAT, in that order (the
// MESSAGES.DAT takes the rest). Besides the checks of every run: the QWK files stay as they
// were, a failed run writes no Blue Wave file, and a successful one writes all four with
// every .MIX area and every message text inside the files.
std::string FuzzQwkToBlueWave(FuzzBytes data);
// REP-BW on BBS.MSG in the reply directory and the .INF copy in the home directory.
std::string FuzzRepToBlueWave(FuzzBytes data);
// BW-REP: .UPI, .UPL, the .INF copy and a .MSG of an earlier run, then any number of reply
// text files, each a name (one length byte, then the name) and a length-prefixed file.
// Names that are not plain file names are skipped.
std::string FuzzBlueWaveToRep(FuzzBytes data);
// The configuration file (the whole input) read by ReadConfiguration.
std::string FuzzConfiguration(FuzzBytes data);
// The date conversions: one selector byte, then the fields or texts they take.
std::string FuzzDates(FuzzBytes data);

// corvane convert on the input as an archive (any format), the archive and everything the
// run makes in the memory host.
std::string FuzzArchive(FuzzBytes data);

// Names of the targets as the corpus and reproducer folders name them.
struct FuzzTarget {
  const char* name;
  std::string (*run)(FuzzBytes);
};
std::span<const FuzzTarget> FuzzTargets();

// Builds the input that FuzzBlueWaveToRep reads for these reply text files (typed: each
// with a regular file's type byte, for an input with kTypedLayoutMark).
std::string EncodeReplyTextFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                 bool typed = false);

}  // namespace corvane::testing
