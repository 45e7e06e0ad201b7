// Archives for the archive-form tests, made with libarchive (zip, 7z, tar with links,
// devices and hostile names) or by hand where no writer makes them (a tar header that
// claims 4 GB, a stored LHA archive), and read back into name -> bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

enum class EntryKind { kFile, kSymlink, kHardLink, kFifo, kDirectory };

struct TestEntry {
  TestEntry(std::string n, std::string d, EntryKind k = EntryKind::kFile, std::string t = "")
      : name(std::move(n)), data(std::move(d)), kind(k), target(std::move(t)) {}
  std::string name;
  std::string data;            // kFile
  EntryKind kind = EntryKind::kFile;
  std::string target;          // kSymlink, kHardLink
};

// format: "zip", "7zip", "tar" (pax), "tar.bz2", "tar.gz", "tar.xz". Throws on failure.
void WriteTestArchive(const std::filesystem::path& path, const std::string& format,
                      const std::vector<TestEntry>& entries);
// The same, then a last member of zeros_size zero bytes (none when zeros_name is empty),
// written a block at a time: a member far larger than its share of a compressed archive.
void WriteArchiveWithZeros(const std::filesystem::path& path, const std::string& format,
                           const std::vector<TestEntry>& entries, const std::string& zeros_name,
                           std::uint64_t zeros_size);
// The regular files of a directory as entries, names as given by rename (identity if empty).
std::vector<TestEntry> FilesOf(const std::filesystem::path& dir);
// A ustar archive of one member whose header claims claimed_size bytes but holds none.
void WriteTarClaimingSize(const std::filesystem::path& path, const std::string& name,
                          std::uint64_t claimed_size);
// An LHA archive of level-0 headers, members stored (-lh0-).
void WriteStoredLha(const std::filesystem::path& path, const std::vector<TestEntry>& entries);
// Every regular member of an archive. Throws when libarchive cannot read it.
std::map<std::string, std::string> ReadTestArchive(const std::filesystem::path& path);

}  // namespace corvane::testing
