/*
 * Keeps a window of consecutive records in memory: first_record is the file's number for slot 0,
 * count the slots filled, and first_record + index the current record. Reading refills the window
 * through rec_eof, and writing collects records in it until rec_flush puts them in the file. Moves
 * within the window only change index; others flush a dirty window first and then start an empty
 * one at the target.
 */
#include "support/record_file.h"

#include <algorithm>
#include <cstring>

#include "support/dos_files.h"

namespace corvane {
namespace {

std::uint8_t* Slot(BufferedRecordFile& file, std::uint32_t slot) {
  return file.buffer.data() + static_cast<std::size_t>(slot) * file.record_size;
}

// A partial record at the end is not counted, and an error or an empty read counts as none: 300
// bytes of 128-byte records give 2.
std::uint32_t RecordsIn(std::int32_t bytes, std::uint16_t record_size) {
  return bytes <= 0 ? 0 : static_cast<std::uint32_t>(bytes) / record_size;
}

}  // namespace

BufferedRecordFile::~BufferedRecordFile() {
  if (handle != -1 && host != nullptr) host->CloseFile(handle);
}

void rec_create_empty(Runtime& rt, std::string_view name) {
  dos_close(rt, dos_create(rt, name));
}

bool rec_open(Runtime& rt, BufferedRecordFile& file, std::string_view name,
              std::uint16_t records_asked, std::uint16_t record_size, int access_mode) {
  // Pending records of the file opened before must reach it while its handle, size and window
  // still stand.
  if (file.handle != -1) rec_close(rt, file);
  dos_freemem(file.buffer);
  file.name.assign(name);
  file.handle = dos_open(rt, file.name, access_mode);
  file.host = &rt.host;
  file.read_only = access_mode == 0;
  if (record_size == 0 && file.handle != -1) {
    dos_close(rt, file.handle);
    file.handle = -1;
  }
  // Whole records only: at 128 bytes 508 fit into the limit of 65024, so asking for 1000 gives
  // 508.
  std::uint32_t fitting = record_size == 0 ? 0 : kRecordBufferLimit / record_size;
  file.records_per_buffer =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(std::max<std::uint16_t>(records_asked, 1), fitting));
  file.record_size = record_size;
  file.buffer_size = static_cast<std::uint32_t>(file.records_per_buffer) * record_size;
  file.first_record = file.index = file.count = 0;
  file.dirty = false;
  file.backward = true;
  if (file.handle == -1) return false;
  dos_getmem(rt, file.buffer, file.buffer_size);
  return true;
}

bool rec_flush(Runtime& rt, BufferedRecordFile& file) {
  bool written = true;
  if (file.dirty) {
    // Filling the window left the file position behind its records, so the write must first go
    // back to slot 0.
    dos_rseek(rt, file.handle, file.first_record, file.record_size, 0);
    written = dos_write(rt, file.handle, file.buffer.data(), file.count * file.record_size);
    file.dirty = false;
  }
  // The window restarts empty at the current record; read-ahead beyond it is given up.
  file.first_record += file.index;
  file.index = 0;
  file.count = 0;
  dos_rseek(rt, file.handle, file.first_record, file.record_size, 0);
  return written;
}

void rec_seek(Runtime& rt, BufferedRecordFile& file, std::uint32_t record_number) {
  // The place just past the last filled slot counts as inside, so with first_record 100 and count
  // 20, records 100 to 120 need no file access.
  if (record_number >= file.first_record &&
      record_number - file.first_record <= file.count) {
    file.index = record_number - file.first_record;
    return;
  }
  if (file.dirty) (void)rec_flush(rt, file);
  file.backward = record_number < file.first_record;
  file.first_record = record_number;
  file.index = 0;
  file.count = 0;
  dos_rseek(rt, file.handle, record_number, file.record_size, 0);
}

void rec_seek_end(Runtime& rt, BufferedRecordFile& file) {
  if (file.dirty) (void)rec_flush(rt, file);
  const std::int64_t end = dos_lseek(rt, file.handle, 0, 2);
  // An incomplete last record is left out, so the next write overwrites it.
  file.first_record =
      static_cast<std::uint32_t>(end / std::max<std::uint16_t>(file.record_size, 1));
  file.index = 0;
  file.count = 0;
}

bool rec_eof(Runtime& rt, BufferedRecordFile& file) {
  if (file.index < file.count) return false;
  if (file.buffer.empty()) return true;
  std::int32_t got;
  if (file.backward && file.count == 0) {
    // After a move backwards, fill from a quarter buffer earlier so that further small
    // steps back stay in memory.
    std::uint32_t wanted = file.first_record;
    // With 508 records per buffer the quarter is 127: a wanted record 1000 fills from 873 and ends
    // up at index 127.
    std::uint32_t quarter = file.records_per_buffer / 4u;
    rec_seek(rt, file, wanted > quarter ? wanted - quarter : 0);
    file.index = 0;
    got = dos_read(rt, file.handle, file.buffer.data(), file.buffer_size);
    file.count = RecordsIn(got, file.record_size);
    rec_seek(rt, file, wanted);
  } else {
    if (file.dirty) (void)rec_flush(rt, file);
    // After a flush count is 0 and first_record is already the current record, so this moves only
    // a clean window, from 0 to 508 after a full first one.
    file.first_record += file.count;
    file.index = 0;
    got = dos_read(rt, file.handle, file.buffer.data(), file.buffer_size);
    file.count = RecordsIn(got, file.record_size);
  }
  if (got < 0) file.count = 0;
  // The wanted record can be the one just past a short fill: that is the end too.
  return file.index >= file.count;
}

bool rec_read(Runtime& rt, BufferedRecordFile& file, void* destination) {
  if (rec_eof(rt, file)) return false;
  std::memcpy(destination, Slot(file, file.index), file.record_size);
  ++file.index;
  return true;
}

bool rec_write(Runtime& rt, BufferedRecordFile& file, const void* source) {
  if (file.read_only || file.buffer.empty()) return false;
  bool written = true;
  // A clean window may hold read-ahead, so the flush restarts it at the current record; otherwise
  // the next flush would also rewrite records that were only read.
  if (!file.dirty || file.index >= file.records_per_buffer) written = rec_flush(rt, file);
  std::memcpy(Slot(file, file.index), source, file.record_size);
  ++file.index;
  // Overwriting a slot after a step back within a dirty window leaves count alone; only a record
  // put past the end extends it.
  if (file.count < file.index) ++file.count;
  file.dirty = true;
  return written;
}

// The result of the last flush is dropped here, so a caller that must know whether the records
// arrived calls rec_flush first.
void rec_close(Runtime& rt, BufferedRecordFile& file) {
  if (file.buffer.empty()) return;
  if (file.handle != -1) {
    (void)rec_flush(rt, file);
    dos_close(rt, file.handle);
    file.handle = -1;
  }
  dos_freemem(file.buffer);
}

}  // namespace corvane
