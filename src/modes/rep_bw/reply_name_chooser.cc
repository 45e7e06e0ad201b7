#include "modes/rep_bw/reply_name_chooser.h"

#include "formats/reply_files.h"
#include "run/text.h"

namespace corvane {

int ReplyNameChooser::CreateNextReplyFile(std::uint16_t conference, OutputSet& outputs,
                                          std::string* name, File* file) {
  std::string base = NumberToText(conference) + ".";
  int& counter = next_free_.try_emplace(conference, 1).first->second;
  for (; counter <= kReplyNumberLimit; ++counter) {
    *name = base + ReplyExtension(counter);
    // Whether the name is taken and the create are one look at the directory.
    const int result = outputs.CreateNew(*file, reply_dir_ + *name);
    if (result == kDosFileExists) continue;
    if (result == kDosOk) ++counter;  // handed out
    return result;
  }
  return kDosFileExists;
}

}  // namespace corvane
