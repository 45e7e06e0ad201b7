/*
 * Lets minizip lay out an archive through a table of file calls that lead to a host File, the
 * temporary. Create comes first, then Add for the members one after another, then Commit, which
 * may be called again when the final name was taken. The file calls and the writer share one
 * ZipOutput, which keeps the reason of a failure that minizip itself passes on only as a code.
 */
#include "host/zip_writer.h"

#include <zip.h>

#include <algorithm>

#include "host/file.h"
#include "host/file_moves.h"
#include "host/parallel_deflate.h"

namespace corvane {
namespace {

// minizip's file calls over the temporary; the output is the stream.
struct ZipOutput {
  Host& host;
  std::string path;  // the final name, for failures
  File file;
  std::string error;  // the reason of the first failed call
  void Fail(const Status& code) {
    if (error.empty()) error = FailureReason(host, path, code);
  }
};

// What is returned here is the stream minizip hands to the other calls: the ZipOutput itself.
// Create has already opened the file, so name and mode are ignored.
voidpf OpenOutput(voidpf opaque, const void*, int) { return opaque; }

// Returns the count actually put, and minizip treats any other count than it asked for as an
// error. If 1000 of 4096 bytes go out with kDosOk, the disk-full reason is recorded and 1000
// returned.
uLong WriteOutput(voidpf, voidpf stream, const void* data, uLong size) {
  auto* out = static_cast<ZipOutput*>(stream);
  std::size_t put = 0;
  const Status code = out->file.Write(data, size, &put);
  // A short write is a full disk.
  if (code != kDosOk || put != size) out->Fail(code != kDosOk ? code : code.WithCode(kDosDiskFull));
  return static_cast<uLong>(put);
}

uLong ReadOutput(voidpf, voidpf stream, void* data, uLong size) {
  std::size_t got = 0;
  if (static_cast<ZipOutput*>(stream)->file.Read(data, size, &got) != kDosOk) return 0;
  return static_cast<uLong>(got);
}

ZPOS64_T TellOutput(voidpf, voidpf stream) {
  std::int64_t at = 0;
  // Moving 0 bytes from the current position (origin 1) leaves the file where it is and yields its
  // offset.
  if (static_cast<ZipOutput*>(stream)->file.Seek(0, 1, &at) != kDosOk) return static_cast<ZPOS64_T>(-1);
  return static_cast<ZPOS64_T>(at);
}

long SeekOutput(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  const int from = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? 1 : 2;
  auto* out = static_cast<ZipOutput*>(stream);
  std::int64_t at = 0;
  if (int code = out->file.Seek(static_cast<std::int64_t>(offset), from, &at); code != kDosOk) {
    out->Fail(code);
    return -1;
  }
  return 0;
}

// zipClose calls this, but Commit still has to flush and measure the file afterwards, so it must
// stay open.
int CloseOutput(voidpf, voidpf) { return 0; }  // the writer closes the file itself
int OutputError(voidpf, voidpf stream) { return static_cast<ZipOutput*>(stream)->error.empty() ? 0 : 1; }

zipFile Zip(void* z) { return static_cast<zipFile>(z); }
ZipOutput& Output(void* output) { return *static_cast<ZipOutput*>(output); }

// The DOS date and time a zip entry carries, in local time as zip tools show it.
zip_fileinfo MemberInfo(const CalendarFields& local) {
  zip_fileinfo info{};
  info.tmz_date.tm_sec = static_cast<uInt>(local.second);
  info.tmz_date.tm_min = static_cast<uInt>(local.minute);
  info.tmz_date.tm_hour = static_cast<uInt>(local.hour);
  info.tmz_date.tm_mday = static_cast<uInt>(local.day);
  // minizip counts months from 0, so March goes in as 2. The year goes in whole, as minizip takes
  // off the 1980 itself.
  info.tmz_date.tm_mon = static_cast<uInt>(local.month - 1);
  info.tmz_date.tm_year = static_cast<uInt>(local.year);
  // The upper 16 bits hold the Unix mode, and readers heed them because Add marks its entries as
  // made on Unix, the 3 in (3 << 8) | 20.
  info.external_fa = static_cast<uLong>(0100644) << 16;  // a regular file, rw-r--r--
  return info;
}

// The reason a file call recorded comes first; the general text covers a minizip failure with no
// recorded reason behind it.
std::string ZipError(const std::string& temporary, const ZipOutput& out) {
  return temporary + ": " + (!out.error.empty() ? out.error : "the zip could not be written");
}

}  // namespace

// The order matters: zipClose may still write through the ZipOutput, so the file is closed and the
// ZipOutput deleted only after it. The null checks serve a writer that Create gave up half built,
// and one whose zip Commit has closed already.
ZipWriter::~ZipWriter() {
  if (zip_ != nullptr) zipClose(Zip(zip_), nullptr);
  if (output_ != nullptr) Output(output_).file.Close();
  delete static_cast<ZipOutput*>(output_);
  if (!committed_ && !temporary_path_.empty()) host_.DeleteFile(temporary_path_);
}

std::unique_ptr<ZipWriter> ZipWriter::Create(Host& host, const std::string& final_path,
                                             std::string* error) {
  std::unique_ptr<ZipWriter> writer(new ZipWriter(host));
  writer->final_path_ = final_path;
  writer->dated = host.Now();
  // A hidden name beside the output: the same file system, so the rename is atomic, out of
  // sight of readers that list *.QWK, and of the shape the next run removes should this one
  // be killed. The archive gets what any file the user makes would get.
  auto* output = new ZipOutput{host, final_path, File(), {}};
  // Handed over before anything can fail, so the early returns below leave the cleanup to the
  // destructor.
  writer->output_ = output;
  if (Status code = File::CreateTemporary(host, final_path, &output->file, &writer->temporary_path_);
      code != kDosOk) {
    *error = FailureReason(host, final_path, code);
    return nullptr;
  }

  zlib_filefunc64_def calls{};
  calls.zopen64_file = OpenOutput;
  calls.zread_file = ReadOutput;
  calls.zwrite_file = WriteOutput;
  calls.ztell64_file = TellOutput;
  calls.zseek64_file = SeekOutput;
  calls.zclose_file = CloseOutput;
  calls.zerror_file = OutputError;
  calls.opaque = output;
  // Given these calls, minizip opens nothing by name itself; the path only reaches OpenOutput,
  // which ignores it.
  writer->zip_ = zipOpen2_64(writer->temporary_path_.c_str(), APPEND_STATUS_CREATE, nullptr, &calls);
  if (writer->zip_ == nullptr) {
    *error = ZipError(writer->temporary_path_, *output);
    return nullptr;
  }
  return writer;
}

bool ZipWriter::Add(const std::string& path, const std::string& name, std::string* error,
                    const std::function<void()>& between_blocks) {
  // Only a plain file of our own working directory: no link, no second name.
  File in;
  EntryInfo info;
  Status code = File::Open(host_, path, OpenMode::CallerInput(), &in);
  if (code == kDosOk) code = in.Describe(&info);
  if (code != kDosOk) {
    const bool refused = !RefusalReason(code).empty();
    *error = path + ": " + (refused ? "not a regular file" : FailureReason(host_, path, code));
    return false;
  }
  const ZipOutput& output = Output(output_);
  zip_fileinfo entry = MemberInfo(dated);
  // Must be settled before the data, since the local header is written first. 0xffffffff in a
  // 32-bit size field is the zip64 mark, so a file of exactly 4294967295 bytes already needs
  // zip64, and one of 4294967294 does not.
  const int zip64 = info.size >= 0xffffffffu ? 1 : 0;
  // Raw: the member's deflate stream is made here, on every core, and minizip lays it out.
  if (zipOpenNewFileInZip4_64(Zip(zip_), name.c_str(), &entry, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, 6, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                              nullptr, 0, (3 << 8) | 20, 0, zip64) != ZIP_OK) {
    *error = ZipError(temporary_path_, output);
    return false;
  }
  DeflateSource source = [&](char* buffer, std::size_t capacity, std::string* why) -> long {
    std::size_t got = 0;
    if (Status failed = in.Read(buffer, capacity, &got); failed != kDosOk) {
      *why = path + ": " + FailureReason(host_, path, failed);
      return -1;
    }
    between_blocks();
    return static_cast<long>(got);
  };
  DeflateSink sink = [&](const char* data, std::size_t size, std::string* why) {
    while (size > 0) {
      // minizip takes the length as an unsigned int, so larger runs are cut into pieces of at most
      // 1 GiB: 2.5 GiB goes as 1, 1 and 0.5.
      unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
      if (zipWriteInFileInZip(Zip(zip_), data, piece) != ZIP_OK) {
        *why = ZipError(temporary_path_, output);
        return false;
      }
      data += piece;
      size -= piece;
    }
    return true;
  };
  DeflateSettings settings;
  settings.threads = DeflateThreads();
  DeflateTotals totals;
  if (!DeflateInParallel(source, sink, settings, &totals, error)) return false;
  // In raw mode minizip sees only compressed bytes, so the original size and the CRC have to come
  // from the totals.
  if (zipCloseFileInZipRaw64(Zip(zip_), totals.bytes_in, totals.crc32) != ZIP_OK) {
    *error = ZipError(temporary_path_, output);
    return false;
  }
  return true;
}

bool ZipWriter::Commit(std::string* error, bool* taken) {
  *taken = false;
  // After *taken the caller may call again; the archive is whole by then, and only the rename is
  // repeated.
  if (!finished_) {
    ZipOutput& output = Output(output_);
    int closed = zipClose(Zip(zip_), nullptr);
    // zipClose frees the handle even when it reports an error, so it is cleared before the result
    // is looked at; the destructor would otherwise close it twice.
    zip_ = nullptr;
    if (closed != ZIP_OK || !output.error.empty()) {
      *error = ZipError(temporary_path_, output);
      return false;
    }
    finished_ = true;
    EntryInfo info;
    // Flushed before the rename, so that a crash cannot leave the final name on an archive whose
    // data never reached the disk.
    Status code = output.file.Sync();
    if (code == kDosOk) code = output.file.Describe(&info);
    if (code == kDosOk) {
      size_ = info.size;
      code = output.file.Close();
    }
    if (code != kDosOk) {
      output.file.Close();
      *error = temporary_path_ + ": " + FailureReason(host_, final_path_, code);
      return false;
    }
  }
  std::string move_error;
  switch (RenameWithoutReplacing(host_, temporary_path_, final_path_, &move_error)) {
    case RenameResult::kDone:
      // Keeps the destructor from deleting the temporary's name. The other two results leave it
      // false, so the temporary stays for another try and goes with the writer if none succeeds.
      committed_ = true;
      return true;
    case RenameResult::kTargetExists:
      *taken = true;
      return false;
    case RenameResult::kFailed:
      break;
  }
  *error = final_path_ + ": " + move_error;
  return false;
}

}  // namespace corvane
