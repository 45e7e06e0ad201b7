// Reply text file names in ReplyDir (ReplyExtension), the lowest free one from 001.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "host/file.h"
#include "files/output_set.h"

namespace corvane {

// Within one run the names it handed out stay taken, so for each conference it remembers
// the lowest number not yet known to be taken instead of probing 001 onwards again.
class ReplyNameChooser {
 public:
  explicit ReplyNameChooser(std::string reply_dir) : reply_dir_(std::move(reply_dir)) {}
  // Creates, as a temporary of outputs, the reply text file of the lowest free name for
  // the conference; *name receives that name (without the directory). kDosOk, or
  // kDosFileExists when every name of the conference is taken, or the failure of the create.
  int CreateNextReplyFile(std::uint16_t conference, OutputSet& outputs, std::string* name,
                          File* file);

 private:
  std::string reply_dir_;
  std::unordered_map<std::uint16_t, int> next_free_;
};

}  // namespace corvane
