#include "files/file_copy.h"

#include <optional>
#include <string>
#include <vector>

#include "files/dos_files.h"
#include "files/output_set.h"
#include "run/program_end.h"
#include "files/stream_file.h"
#include "run/text.h"

namespace corvane {
namespace {

// Two spellings of one file (other letter case, relative and absolute, a link): copying
// would empty the file before reading it.
bool SameFile(Runtime& rt, std::string_view source, std::string_view destination) {
  if (source == destination) return true;
  std::optional<EntryInfo> from = rt.host.FindEntry(source);
  std::optional<EntryInfo> to = rt.host.FindEntry(destination);
  return from && to && from->device == to->device && from->inode == to->inode;
}

}  // namespace

void CopyFile(Runtime& rt, std::string_view source, std::string_view destination) {
  // The source is a packet's file, so a stranger's: no link, FIFO or second name is read,
  // even where it is the destination itself and nothing is copied.
  StreamFile from(rt);
  if (int error = from.Open(source, OpenMode::CallerInput()); error != kDosOk) {
    ReportRefusal(rt, ShownName(rt.host.NameOnDisk(source)), error);
    EndWithLine(rt.console, "Unable to open " + ShownName(rt.host.NameOnDisk(source)));
  }
  if (SameFile(rt, source, destination)) return;
  std::vector<std::uint8_t> buffer(kCopyBufferSize);
  // The copy replaces the destination's name rather than writing through it: a link
  // planted there (a reply directory that is also the program's) is never followed.
  OutputSet copy(rt);
  StreamFile to(rt);
  if (copy.Create(to, std::string(destination)) != kDosOk)
    EndWithLine(rt.console, "Unable to open " + ShownName(rt.host.NameOnDisk(destination)));
  while (std::size_t got = from.Read(buffer.data(), buffer.size())) {
    if (!to.Write(buffer.data(), got) || !to.Flush())
      EndWithLine(rt.console, "Damned!!  Copy Failed!!");
  }
  from.Close();
  if (!to.Close() || copy.PutInPlace() != kDosOk)
    EndWithLine(rt.console, "Damned!!  Copy Failed!!");
}

}  // namespace corvane
