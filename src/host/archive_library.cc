/*
 * Loads libarchive at run time and offers its calls under their own names inside namespace
 * corvane, each forwarding to a pointer found by dlsym. The first use of Lib() does the loading,
 * and its outcome, good or bad, holds for the rest of the process. A reader begins with
 * archive_read_new, which gives null when loading failed; the calls that forward without a test
 * rely on the caller stopping there. The library's own headers serve for types and constants,
 * which are compared at compile time with the copies in the project's header.
 */
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include "host/archive_library.h"

#include <mutex>
#include <type_traits>
#include <string>

namespace corvane {
namespace {

// Callers compile against the project's declarations while the calls go to the real library, so a
// type that differed would break the calls; here it stops the build instead.
static_assert(std::is_same_v<::la_ssize_t, corvane::la_ssize_t>);
static_assert(std::is_same_v<::la_int64_t, corvane::la_int64_t>);
static_assert(std::is_same_v<__LA_MODE_T, mode_t>);
// The callbacks are handed on without a cast, so their signatures must be the same types.
static_assert(std::is_same_v<::archive_read_callback, corvane::archive_read_callback>);
static_assert(std::is_same_v<::archive_seek_callback, corvane::archive_seek_callback>);
static_assert(std::is_same_v<::archive_skip_callback, corvane::archive_skip_callback>);
// The header's copies of the library's values, for the reader that does not include it.
static_assert(ARCHIVE_EOF == 1 && ARCHIVE_OK == 0 && ARCHIVE_WARN == -20 &&
              ARCHIVE_FAILED == -25 && ARCHIVE_FATAL == -30);
// archive_entry_filetype returns the library's value unchanged, so callers can compare it with the
// header's copies only while these agree.
static_assert(AE_IFMT == 0170000 && AE_IFREG == 0100000 && AE_IFLNK == 0120000 &&
              AE_IFSOCK == 0140000 && AE_IFCHR == 0020000 && AE_IFBLK == 0060000 &&
              AE_IFDIR == 0040000 && AE_IFIFO == 0010000);
// A format code carries its variant in the low 16 bits, so it is masked before comparing: ustar,
// 0x30001, becomes 0x30000, the tar family.
static_assert(ARCHIVE_FILTER_NONE == 0 && ARCHIVE_FORMAT_BASE_MASK == 0xff0000 &&
              ARCHIVE_FORMAT_CPIO == 0x10000 && ARCHIVE_FORMAT_TAR == 0x30000 &&
              ARCHIVE_FORMAT_ZIP == 0x50000 && ARCHIVE_FORMAT_AR == 0x70000 &&
              ARCHIVE_FORMAT_LHA == 0xB0000);

// The library's entry points, resolved by name once.
struct Library {
  bool loaded = false;
  std::string error;
// The list is included twice, here to declare one pointer per call and in Lib() to fill it. The ::
// picks the library's declaration over the wrapper of the same name, and decltype uses only its
// type, so no link to the library arises. A new wrapper needs its name in that list.
#define CORVANE_ARCHIVE_CALL(name) decltype(&::name) name = nullptr;
#include "host/archive_library_calls.inc"
#undef CORVANE_ARCHIVE_CALL
};

const Library& Lib() {
  static Library library;
  static std::once_flag once;
  // Threads that arrive during the first call wait until the pointers are filled. A failed load is
  // remembered too and not tried again.
  std::call_once(once, [] {
    // The name the build linked against; a bare name as a last resort.
    void* handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call, and
    // RTLD_LOCAL keeps the library's names out of the lookup for other modules.
    if (handle == nullptr) handle = dlopen("libarchive.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror describes the latest failure, so the text is about the second name tried. It may
      // return null, which must not reach the string.
      const char* why = dlerror();
      library.error = std::string("libarchive cannot be loaded: ") + (why ? why : "not found");
      return;
    }
    // One missing name makes the whole library count as not loaded. The search still goes through
    // the full list, so error names the last one missing. The handle is never closed, which keeps
    // the pointers valid.
    bool all = true;
#define CORVANE_ARCHIVE_CALL(name)                                              \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));     \
  if (library.name == nullptr) {                                                \
    all = false;                                                                \
    library.error = "libarchive lacks " #name;                                  \
  }
#include "host/archive_library_calls.inc"
#undef CORVANE_ARCHIVE_CALL
    library.loaded = all;
  });
  return library;
}

}  // namespace

bool ArchiveLibraryLoaded() { return Lib().loaded; }
// The text belongs to a static object that no longer changes, so the pointer stays good; it is
// empty after a successful load.
const char* ArchiveLibraryError() { return Lib().error.c_str(); }

// Every call but the first of a reader passes an archive that only a loaded library made.
archive* archive_read_new() { return Lib().loaded ? Lib().archive_read_new() : nullptr; }
// Null is answered before the pointer is used, so cleanup can run even when the library never
// loaded.
int archive_read_free(archive* a) { return a == nullptr ? ARCHIVE_OK : Lib().archive_read_free(a); }
int archive_read_support_filter_all(archive* a) { return Lib().archive_read_support_filter_all(a); }
int archive_read_support_format_all(archive* a) { return Lib().archive_read_support_format_all(a); }
int archive_read_set_callback_data(archive* a, void* data) {
  return Lib().archive_read_set_callback_data(a, data);
}
int archive_read_set_read_callback(archive* a, archive_read_callback* read) {
  return Lib().archive_read_set_read_callback(a, read);
}
int archive_read_set_seek_callback(archive* a, archive_seek_callback* seek) {
  return Lib().archive_read_set_seek_callback(a, seek);
}
int archive_read_set_skip_callback(archive* a, archive_skip_callback* skip) {
  return Lib().archive_read_set_skip_callback(a, skip);
}
int archive_read_open1(archive* a) { return Lib().archive_read_open1(a); }
void archive_set_error(archive* a, int error_number, const char* text) {
  // The library's function takes a printf format, so the text goes in as an argument and a percent
  // sign in it is kept literally.
  Lib().archive_set_error(a, error_number, "%s", text);
}
int archive_read_next_header(archive* a, archive_entry** entry) {
  return Lib().archive_read_next_header(a, entry);
}
la_ssize_t archive_read_data(archive* a, void* buffer, size_t size) {
  return Lib().archive_read_data(a, buffer, size);
}
int archive_read_data_skip(archive* a) { return Lib().archive_read_data_skip(a); }
int archive_filter_count(archive* a) { return Lib().archive_filter_count(a); }
int archive_filter_code(archive* a, int filter) { return Lib().archive_filter_code(a, filter); }
int archive_format(archive* a) { return Lib().archive_format(a); }
const char* archive_format_name(archive* a) { return Lib().archive_format_name(a); }
const char* archive_error_string(archive* a) {
  // With no archive to ask, the reason can only come from the loading.
  return a == nullptr ? ArchiveLibraryError() : Lib().archive_error_string(a);
}

// The returned text lives in the entry, which the archive reuses for the next header, so copy it
// before moving on.
const char* archive_entry_pathname(archive_entry* e) { return Lib().archive_entry_pathname(e); }
la_int64_t archive_entry_size(archive_entry* e) { return Lib().archive_entry_size(e); }
// Some archives do not record a size ahead of the data; this tells an unknown size from a real 0.
int archive_entry_size_is_set(archive_entry* e) { return Lib().archive_entry_size_is_set(e); }
const char* archive_entry_hardlink(archive_entry* e) { return Lib().archive_entry_hardlink(e); }
mode_t archive_entry_filetype(archive_entry* e) { return Lib().archive_entry_filetype(e); }

}  // namespace corvane
