#include "convert/output_archive.h"

#include "convert/convert_failure.h"
#include "host/file_moves.h"
#include "host/zip_writer.h"
#include "files/output_set.h"
#include "run/text.h"

namespace corvane {

std::string KeepEarlierFile(Host& host, const std::string& path) {
  std::string kept;
  const int number = TakeLowestFreeNumber(999, [&](const std::string& suffix) {
    kept = path + suffix;
    std::string error;
    switch (RenameWithoutReplacing(host, path, kept, &error)) {
      case RenameResult::kDone: return true;
      case RenameResult::kTargetExists: return false;
      case RenameResult::kFailed: break;
    }
    FailConvert("cannot keep the earlier " + path + " as " + kept + ": " + error);
  });
  if (number == 0) FailConvert("cannot keep the earlier " + path + ": " + path + ".1 to .999 are all taken");
  return kept;
}

WrittenArchive WriteOutputArchive(Host& host, const std::string& directory, const std::vector<std::string>& names,
                                  const std::string& output_dir, const std::string& final_path,
                                  const std::function<void()>& check_signals) {
  // Held while our temporary is there, so no other run takes it for a killed run's. A lock
  // that cannot be had for another reason (a directory one may write but not read) leaves
  // the writing as it was.
  File lock;
  if (ClaimDirectory(host, output_dir, &lock, check_signals) == kDosLockViolation)
    FailConvert("another run is converting in " + output_dir + " - try again later");
  std::string error;
  std::unique_ptr<ZipWriter> zip = ZipWriter::Create(host, final_path, &error);
  if (!zip) FailConvert("cannot write into the directory of " + final_path + ": " + error);
  for (const std::string& name : names)
    if (!zip->Add(directory + "/" + name, name, &error, check_signals)) FailConvert("cannot write " + final_path + ": " + error);
  WrittenArchive written;
  bool taken = false;
  // A rename that finds the name taken moves the file there aside and tries again, so an
  // output made meanwhile by another run is kept too.
  for (int attempt = 0; !zip->Commit(&error, &taken); ++attempt) {
    if (!taken || attempt >= 10) FailConvert("cannot write " + final_path + ": " + error);
    written.earlier_kept_as = KeepEarlierFile(host, final_path);
  }
  written.size = zip->size();
  return written;
}

}  // namespace corvane
