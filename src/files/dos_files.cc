/*
 * Wraps the host's file calls so that a failure becomes a code, false or -1 for the caller, after
 * a console line and a pause. Open, create and exists first store the trimmed name in
 * rt.dos.dos_file_name, and later reports take the name from there, since read, write and seek are
 * given none. InitDosFiles has to run before the first open or read for the RETRY_COUNT setting to
 * govern their attempts. Create, write and seek try once.
 */
#include "files/dos_files.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "run/text.h"

namespace corvane {
namespace {

// Indexed by the kOp constants, so the order must stay theirs: kOpRead is 4 and finds READ.
constexpr std::array<const char*, 10> kOperationNames = {
    "OPEN", "CREAT", "CLOSE", "TIMES", "READ", "WRITE", "RSEEK", "LSEEK", "LOCK", "UNLCK"};

constexpr int kDosInvalidAccessCode = 12;
constexpr std::int32_t kReportPauseMs = 3000;

// Trailing blanks and control characters go; the name is not cut, since a cut host path
// would name a different file. Returns false for a name with nothing left.
bool PrepareName(Runtime& rt, std::string_view name) {
  // Without the cast, a signed char would make bytes from 128 up negative, and they would be
  // trimmed as control characters.
  std::size_t end = name.size();
  while (end > 0 && static_cast<unsigned char>(name[end - 1]) <= 32) --end;
  rt.dos.dos_file_name.assign(name.substr(0, end));
  return end != 0;
}

}  // namespace

// Examples: " $1F" gives 31 and "-3" gives -3, while "$" alone or "12 " with its trailing blank
// gives 5.
std::int16_t ParseRetryCount(std::string_view value) {
  std::size_t at = 0;
  while (at < value.size() && value[at] == ' ') ++at;
  bool negative = false;
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) negative = value[at++] == '-';
  int base = 10;
  if (at < value.size() && value[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == value.size()) return 5;
  std::int32_t number = 0;
  for (; at < value.size(); ++at) {
    char c = value[at];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return 5;
    // The range check after each digit also keeps this from overflowing: at most 32768 * 16 + 15
    // is reached. A negative number may go to 32768, one further than a positive one.
    number = number * base + digit;
    // Beyond the 16-bit range counts as not a number.
    if (number > std::numeric_limits<std::int16_t>::max() + (negative ? 1 : 0)) return 5;
  }
  if (negative) number = -number;
  return number == 0 ? 5 : static_cast<std::int16_t>(number);
}

void InitDosFiles(Runtime& rt) {
  rt.dos.retry_count = ParseRetryCount(rt.host.GetEnvironment("RETRY_COUNT").value_or(""));
}

void dos_delay(Runtime& rt, std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  rt.console.Flush();  // the report just written is what the pause is for
  rt.host.Delay(milliseconds);
}

std::string DosErrorReason(int error) {
  switch (error) {
    case kDosFileNotFound: return "FILE NOT FOUND";
    case kDosPathNotFound: return "DIR NOT FOUND";
    case kDosAccessDenied: return "ACCESS DENIED";
    default: return std::to_string(static_cast<std::uint16_t>(error));
  }
}

void dos_report_error(Runtime& rt, int operation, int error) {
  // Stored before the early return, so a call with kDosOk clears it. The functions here call this
  // only for failures, so their successes leave the older code standing.
  rt.dos.dos_last_error = static_cast<std::uint16_t>(error);
  if (error == kDosOk) return;
  const std::string reason = DosErrorReason(error);
  const char* operation_name =
      operation >= 0 && operation < static_cast<int>(kOperationNames.size())
          ? kOperationNames[static_cast<std::size_t>(operation)]
          : "?";
  rt.console.StartLine();  // not over a progress line
  rt.console.WriteLine(" DOS error [" + reason + "] on file [" + ShownName(rt.dos.dos_file_name) +
                       "] during [" + operation_name + "]");
  dos_delay(rt, kReportPauseMs);
}

// A missing file returns at once and unreported. Other failures are reported on each attempt: with
// a retry count of 5, a lasting access denial costs five reports and fifteen seconds of pauses.
Status dos_open(Runtime& rt, std::string_view name, int access_mode, File* file) {
  Status error = kDosFileNotFound;  // also for a retry count below 1: no attempt
  for (int attempt = 1; attempt <= rt.dos.retry_count; ++attempt) {
    if (!PrepareName(rt, name)) return kDosFileNotFound;
    error = kDosInvalidAccessCode;
    // Checked before the cast, so only 0 to 2 ever become an Access.
    if (access_mode >= 0 && access_mode <= 2)
      error = NotedOpen(rt, File::Open(rt.host, rt.dos.dos_file_name,
                                       OpenMode(static_cast<Access>(access_mode)), file));
    if (error == kDosOk || error == kDosFileNotFound) return error;
    dos_report_error(rt, kOpOpen, error);
    // A file refused for what it is (a device, a FIFO) stays refused: no retry.
    if (error == kDosPathNotFound || !RefusalReason(error).empty()) return error;
  }
  return error;
}

bool dos_create(Runtime& rt, std::string_view name, File* file) {
  if (!PrepareName(rt, name)) return false;
  const Status error = Noted(rt, File::Create(rt.host, rt.dos.dos_file_name, file));
  if (error == kDosOk) return true;
  dos_report_error(rt, kOpCreate, error);
  return false;
}

std::int32_t dos_read(Runtime& rt, File& file, void* buffer, std::uint32_t count) {
  // A count that the signed result cannot carry is read in part; callers see a short read.
  count = std::min<std::uint32_t>(count, std::numeric_limits<std::int32_t>::max());
  // Even a retry count below 1 makes one attempt, so a read always has a result.
  int attempts = std::max<int>(rt.dos.retry_count, 1);
  for (int attempt = 1;; ++attempt) {
    std::size_t transferred = 0;
    const Status error =
        file.is_open() ? Noted(rt, file.Read(buffer, count, &transferred)) : Status(kDosInvalidHandle);
    if (error == kDosOk) return static_cast<std::int32_t>(transferred);
    dos_report_error(rt, kOpRead, error);
    // Only an access denial is tried again; other errors, a closed file among them, end the read
    // after one report.
    if (error != kDosAccessDenied || attempt >= attempts) return -1;
  }
}

// One attempt whatever the retry count. A short write comes back as its smaller count, so callers
// must compare it with what they asked for.
std::int32_t dos_write(Runtime& rt, File& file, const void* buffer, std::uint32_t count) {
  count = std::min<std::uint32_t>(count, std::numeric_limits<std::int32_t>::max());
  std::size_t transferred = 0;
  const Status error =
      file.is_open() ? Noted(rt, file.Write(buffer, count, &transferred)) : Status(kDosInvalidHandle);
  if (error != kDosOk) {
    dos_report_error(rt, kOpWrite, error);
    return -1;
  }
  return static_cast<std::int32_t>(transferred);
}

namespace {

std::int64_t Seek(Runtime& rt, int operation, File& file, std::int64_t offset, int origin) {
  std::int64_t position = 0;
  const Status error =
      file.is_open() ? Noted(rt, file.Seek(offset, origin, &position)) : Status(kDosInvalidHandle);
  if (error == kDosOk) return position;
  dos_report_error(rt, operation, error);
  return -1;
}

}  // namespace

std::int64_t dos_lseek(Runtime& rt, File& file, std::int64_t offset, int origin) {
  return Seek(rt, kOpLseek, file, offset, origin);
}

std::int64_t dos_rseek(Runtime& rt, File& file, std::uint32_t record_number,
                       std::uint16_t record_size, int origin) {
  // Widened before multiplying: record 100000 of size 50000 lies at 5000000000, beyond 32 bits.
  return Seek(rt, kOpRseek, file, static_cast<std::int64_t>(record_number) * record_size,
              origin);
}

bool dos_exists(Runtime& rt, std::string_view name) {
  // The name must be prepared first, as the lookup reads the stored copy. A directory counts as
  // existing too.
  return PrepareName(rt, name) && rt.host.FindEntry(rt.dos.dos_file_name).has_value();
}

// Looks up the name as given, untrimmed, and leaves the stored name alone. An empty file also
// gives 0, so the result cannot tell it from a missing one.
std::int64_t dos_filesize(Runtime& rt, std::string_view name) {
  if (name.empty()) return 0;
  std::optional<EntryInfo> entry = rt.host.FindEntry(name);
  if (!entry || !entry->is_regular) return 0;
  return static_cast<std::int64_t>(entry->size);
}

std::string DiskEntryName(Runtime& rt, std::string_view name) {
  const std::string path = ShownName(rt.host.NameOnDisk(name));
  // Walks back to just after the last separator; a path without one is returned whole, and one
  // ending in a separator gives an empty name.
  std::size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  return path.substr(at);
}

}  // namespace corvane
