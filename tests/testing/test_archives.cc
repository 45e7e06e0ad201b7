/*
 * Builds archives for tests and reads them back into a map of names to bytes. The libarchive forms
 * follow one path: choose format and filters, open the file, write a header and then the data of
 * each member, close. The claimed-size tar and the stored LHA are instead assembled in a string
 * and handed to WriteWholeFile. Check turns a failed libarchive status into an exception, for
 * writing and reading alike.
 */
#include "testing/test_archives.h"

#include "testing/whole_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <stdexcept>

namespace corvane::testing {
namespace {

// libarchive's failures are negative, with ARCHIVE_WARN above ARCHIVE_FAILED and ARCHIVE_FATAL, so
// success and warnings pass and the two worse ones throw. The error string may be null, hence the
// "?".
void Check(archive* a, int status, const char* what) {
  if (status < ARCHIVE_WARN)
    throw std::runtime_error(std::string(what) + ": " + (archive_error_string(a) ? archive_error_string(a) : "?"));
}

}  // namespace

void WriteTestArchive(const std::filesystem::path& path, const std::string& format,
                      const std::vector<TestEntry>& entries) {
  // The empty zeros_name switches the extra member off.
  WriteArchiveWithZeros(path, format, entries, "", 0);
}

void WriteArchiveWithZeros(const std::filesystem::path& path, const std::string& format,
                           const std::vector<TestEntry>& entries, const std::string& zeros_name,
                           std::uint64_t zeros_size) {
  archive* a = archive_write_new();
  if (format == "zip") {
    Check(a, archive_write_set_format_zip(a), "zip");
  } else if (format == "7zip") {
    Check(a, archive_write_set_format_7zip(a), "7zip");
  } else if (format == "tar" || format == "tar.bz2" || format == "tar.xz" || format == "tar.gz") {
    // Restricted pax writes plain ustar headers and adds pax records just where an entry needs
    // them. Format, filters and options must all be set before the file is opened.
    Check(a, archive_write_set_format_pax_restricted(a), "tar");
    if (format == "tar.bz2") Check(a, archive_write_add_filter_bzip2(a), "bzip2");
    if (format == "tar.gz") Check(a, archive_write_add_filter_gzip(a), "gzip");
    if (format == "tar.xz") {
      Check(a, archive_write_add_filter_xz(a), "xz");
      Check(a, archive_write_set_filter_option(a, "xz", "compression-level", "0"), "xz level");
    }
  } else {
    throw std::invalid_argument("format " + format);
  }
  Check(a, archive_write_open_filename(a, path.c_str()), "open");
  for (const TestEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, 0644);
    // A constant time keeps the members' dates independent of when the test runs.
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.kind) {
      case EntryKind::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case EntryKind::kSymlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.target.c_str());
        break;
      case EntryKind::kHardLink:
        // A hard link carries the name of an earlier member and no bytes of its own, so its size
        // is 0.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.target.c_str());
        archive_entry_set_size(entry, 0);
        break;
      case EntryKind::kFifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
      case EntryKind::kDirectory:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
    }
    Check(a, archive_write_header(a, entry), "header");
    // Data given for another kind is ignored. A short write counts as fatal, since the header has
    // already promised the full size.
    if (e.kind == EntryKind::kFile && !e.data.empty() &&
        archive_write_data(a, e.data.data(), e.data.size()) != static_cast<la_ssize_t>(e.data.size()))
      Check(a, ARCHIVE_FATAL, "data");
    archive_entry_free(entry);
  }
  if (!zeros_name.empty()) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, zeros_name.c_str());
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, static_cast<la_int64_t>(zeros_size));
    Check(a, archive_write_header(a, entry), "header");
    // One 1 MiB block is reused, so memory stays small whatever the size. For 2621440 bytes the
    // loop writes 1048576, 1048576 and 524288.
    const std::string block(1 << 20, '\0');
    for (std::uint64_t left = zeros_size; left > 0;) {
      const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      if (archive_write_data(a, block.data(), part) != static_cast<la_ssize_t>(part)) Check(a, ARCHIVE_FATAL, "data");
      left -= part;
    }
    archive_entry_free(entry);
  }
  // Closing writes what is still pending, such as the end of the archive, so its status is checked
  // like the others.
  Check(a, archive_write_close(a), "close");
  archive_write_free(a);
}

std::vector<TestEntry> FilesOf(const std::filesystem::path& dir) {
  std::vector<TestEntry> entries;
  // Looks at the directory's own entries without descending. The order is whatever the iterator
  // gives, so callers should not rely on it.
  for (const auto& file : std::filesystem::directory_iterator(dir))
    if (file.is_regular_file()) entries.push_back({file.path().filename().string(), ReadWholeFile(file.path())});
  return entries;
}

void WriteTarClaimingSize(const std::filesystem::path& path, const std::string& name,
                          std::uint64_t claimed_size) {
  std::string header(512, '\0');
  // At most 99 bytes are copied, which leaves a NUL at the end of the 100-byte name field.
  name.copy(header.data(), std::min<std::size_t>(name.size(), 99));
  // Writes width - 1 octal digits with leading zeros and leaves the field's last byte alone. 0644
  // in width 8 becomes "0000644"; a size of 4294967296 in width 12 becomes "40000000000", which
  // uses all 11 digits.
  auto octal = [&header](std::size_t at, std::size_t width, std::uint64_t value) {
    std::string digits(width - 1, '0');
    for (std::size_t k = width - 1; k-- > 0; value >>= 3) digits[k] = static_cast<char>('0' + (value & 7));
    digits.copy(header.data() + at, width - 1);
  };
  octal(100, 8, 0644);
  octal(108, 8, 0);
  octal(116, 8, 0);
  octal(124, 12, claimed_size);
  octal(136, 12, 1700000000);
  header[156] = '0';
  // The literal is split so that the NUL and the version digits are not read as one octal escape;
  // the length 8 keeps the embedded NUL.
  std::string("ustar\0" "00", 8).copy(header.data() + 257, 8);
  // The tar checksum is taken with its own eight bytes counted as blanks, so they are filled
  // before summing and the digits go in last.
  std::fill(header.begin() + 148, header.begin() + 156, ' ');
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  octal(148, 7, sum);
  header[155] = ' ';
  // A little data and no end blocks: the claim is what a reader must not trust.
  WriteWholeFile(path, header + std::string(512, 'x'));
}

void WriteStoredLha(const std::filesystem::path& path, const std::vector<TestEntry>& entries) {
  // The CRC-16 that LHA headers carry: start at 0, low bit first, reflected polynomial 0xA001.
  auto crc16 = [](const std::string& data) {
    std::uint16_t crc = 0;
    for (unsigned char c : data) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
  };
  // Appends the low bytes of value, least significant first: 300 in 2 bytes gives 2C 01.
  auto le = [](std::string& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  std::string archive;
  for (const TestEntry& e : entries) {
    std::string body = "-lh0-";
    le(body, e.data.size(), 4);           // packed size
    le(body, e.data.size(), 4);           // original size
    le(body, 0x5B6A0000, 4);              // a DOS date and time
    body += '\x20';                       // attribute
    body += '\0';                         // header level 0
    // Name length and header length are single bytes. The body is 22 bytes plus the name, so
    // "a.txt" gives 27, and a name may have at most 233 bytes.
    body += static_cast<char>(e.name.size());
    body += e.name;
    le(body, crc16(e.data), 2);
    // The checksum is the low byte of the sum over the body; the length and checksum bytes in
    // front are counted in neither value.
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    archive += static_cast<char>(body.size());
    archive += static_cast<char>(sum & 0xFF);
    archive += body + e.data;
  }
  // A zero where the next header length would stand ends the archive.
  archive += '\0';
  WriteWholeFile(path, archive);
}

std::map<std::string, std::string> ReadTestArchive(const std::filesystem::path& path) {
  archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  Check(a, archive_read_open_filename(a, path.c_str(), 65536), "open");
  std::map<std::string, std::string> members;
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    std::string data;
    char buffer[65536];
    la_ssize_t got;
    while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<std::size_t>(got));
    // The loop leaves got at 0 at the end of the member or at a negative status, and Check throws
    // for a failed read.
    Check(a, static_cast<int>(got), "data");
    // When a name occurs twice, the later member's bytes replace the earlier ones.
    members[archive_entry_pathname(entry)] = data;
  }
  archive_read_free(a);
  return members;
}

}  // namespace corvane::testing
