// libarchive, loaded when the archive form first needs it rather than at every start: it
// brings a dozen libraries (XML, ICU, crypto, every compressor) whose loading costs a classic
// run more than its own work on a small packet. The reader includes this instead of the
// library's headers and calls these wrappers by the library's own names; a test checks that
// the program does not name the library, so a call that bypassed them would show.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct archive;
struct archive_entry;

namespace corvane {

// The library's values that the reader uses (checked against its headers where it loads).
#ifndef ARCHIVE_OK
inline constexpr int ARCHIVE_EOF = 1;
inline constexpr int ARCHIVE_OK = 0;
inline constexpr int ARCHIVE_WARN = -20;
inline constexpr int ARCHIVE_FAILED = -25;
inline constexpr int ARCHIVE_FATAL = -30;
inline constexpr mode_t AE_IFMT = 0170000;
inline constexpr mode_t AE_IFREG = 0100000;
inline constexpr mode_t AE_IFLNK = 0120000;
inline constexpr mode_t AE_IFSOCK = 0140000;
inline constexpr mode_t AE_IFCHR = 0020000;
inline constexpr mode_t AE_IFBLK = 0060000;
inline constexpr mode_t AE_IFDIR = 0040000;
inline constexpr mode_t AE_IFIFO = 0010000;
inline constexpr int ARCHIVE_FILTER_NONE = 0;
inline constexpr int ARCHIVE_FORMAT_BASE_MASK = 0xff0000;
inline constexpr int ARCHIVE_FORMAT_CPIO = 0x10000;
inline constexpr int ARCHIVE_FORMAT_TAR = 0x30000;
inline constexpr int ARCHIVE_FORMAT_ZIP = 0x50000;
inline constexpr int ARCHIVE_FORMAT_AR = 0x70000;
inline constexpr int ARCHIVE_FORMAT_LHA = 0xB0000;
#endif
using la_ssize_t = ssize_t;
using la_int64_t = std::int64_t;

// Loads the library once; false when it cannot be had (archive_read_new then gives nullptr
// and the reason is ArchiveLibraryError()).
bool ArchiveLibraryLoaded();
const char* ArchiveLibraryError();

archive* archive_read_new();
int archive_read_free(archive* a);
int archive_read_support_filter_all(archive* a);
int archive_read_support_format_all(archive* a);
// The reader's own source of bytes: read, seek and skip calls given the callback data.
using archive_read_callback = la_ssize_t(archive* a, void* data, const void** buffer);
using archive_seek_callback = la_int64_t(archive* a, void* data, la_int64_t offset, int whence);
using archive_skip_callback = la_int64_t(archive* a, void* data, la_int64_t request);
int archive_read_set_callback_data(archive* a, void* data);
int archive_read_set_read_callback(archive* a, archive_read_callback* read);
int archive_read_set_seek_callback(archive* a, archive_seek_callback* seek);
int archive_read_set_skip_callback(archive* a, archive_skip_callback* skip);
int archive_read_open1(archive* a);
// The library's error of the archive, for a failure of the reader's own source.
void archive_set_error(archive* a, int error_number, const char* text);
int archive_read_next_header(archive* a, archive_entry** entry);
la_ssize_t archive_read_data(archive* a, void* buffer, size_t size);
int archive_read_data_skip(archive* a);
int archive_filter_count(archive* a);
int archive_filter_code(archive* a, int filter);
int archive_format(archive* a);
const char* archive_format_name(archive* a);
const char* archive_error_string(archive* a);

const char* archive_entry_pathname(archive_entry* entry);
la_int64_t archive_entry_size(archive_entry* entry);
int archive_entry_size_is_set(archive_entry* entry);
const char* archive_entry_hardlink(archive_entry* entry);
mode_t archive_entry_filetype(archive_entry* entry);

}  // namespace corvane
