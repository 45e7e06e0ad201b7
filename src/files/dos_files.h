// The DOS file layer: bounded retries for open and read, a one-line report of every failed
// call it watches, and a three-second pause after each report. It never ends the program.
// A buffered stream that reports (OnFailure::kReport) makes its file calls through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/file.h"
#include "run/runtime.h"

namespace corvane {

inline constexpr int kOpOpen = 0;
inline constexpr int kOpCreate = 1;
inline constexpr int kOpClose = 2;
inline constexpr int kOpTimes = 3;
inline constexpr int kOpRead = 4;
inline constexpr int kOpWrite = 5;
inline constexpr int kOpRseek = 6;
inline constexpr int kOpLseek = 7;
inline constexpr int kOpLock = 8;
inline constexpr int kOpUnlock = 9;

// Module start-up: retry_count from RETRY_COUNT (leading blanks, sign, '$' hex; 0 or junk
// gives 5).
void InitDosFiles(Runtime& rt);
std::int16_t ParseRetryCount(std::string_view value);

// Opens name into *file (access mode 0 read, 1 write, 2 both): kDosOk, or the Status of the
// last attempt.
Status dos_open(Runtime& rt, std::string_view name, int access_mode, File* file);
// Creates name, or empties it, into *file; false when that failed.
[[nodiscard]] bool dos_create(Runtime& rt, std::string_view name, File* file);
// Counts are bytes. Bytes read (0 at end of file), or -1.
std::int32_t dos_read(Runtime& rt, File& file, void* buffer, std::uint32_t count);
// Bytes written, fewer than count on a full disk (no report); -1 for a failed call.
std::int32_t dos_write(Runtime& rt, File& file, const void* buffer, std::uint32_t count);
// The position after the move, or -1.
std::int64_t dos_lseek(Runtime& rt, File& file, std::int64_t offset, int origin);
// Moves to record_number * record_size (32-bit record numbers on this host).
std::int64_t dos_rseek(Runtime& rt, File& file, std::uint32_t record_number,
                       std::uint16_t record_size, int origin);
bool dos_exists(Runtime& rt, std::string_view name);
// Size of an ordinary file; 0 when missing, a directory, or not a regular file.
std::int64_t dos_filesize(Runtime& rt, std::string_view name);
// The reason a report gives for a DOS code: "FILE NOT FOUND", "DIR NOT FOUND",
// "ACCESS DENIED", or the code in decimal.
std::string DosErrorReason(int error);
// Writes " DOS error [reason] on file [name] during [OP]" and pauses when error != 0.
void dos_report_error(Runtime& rt, int operation, int error);
void dos_delay(Runtime& rt, std::int32_t milliseconds);

// A file's name for a message without its directory, as it stands on disk when an entry of
// another letter case is what the name finds (the user sees mybbs.inf, not MYBBS.INF).
std::string DiskEntryName(Runtime& rt, std::string_view name);

}  // namespace corvane
