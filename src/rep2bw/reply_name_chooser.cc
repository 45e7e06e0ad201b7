/*
 * Probes upward from the number remembered for the conference, so one chooser never returns the
 * same name twice, even before its file exists.
 */
#include "rep2bw/reply_name_chooser.h"

#include "support/dos_files.h"
#include "support/text.h"

namespace corvane {
namespace {
constexpr int kLastReplyNumber = 999;
}  // namespace

std::optional<std::string> ReplyNameChooser::NextReplyFileName(std::uint16_t conference) {
  std::string base = NumberToText(conference) + ".";
  int& counter = next_free_.try_emplace(conference, 1).first->second;
  for (; counter <= kLastReplyNumber; ++counter) {
    std::string extension = std::to_string(counter);
    // Pads to three digits: conference 12 with counter 7 gives 12.007. The limit of 999 keeps the
    // subtraction from wrapping.
    std::string name = base + std::string(3 - extension.size(), '0') + extension;
    if (!dos_exists(rt_, reply_dir_ + name)) {
      ++counter;  // handed out: the caller creates it
      return name;
    }
  }
  return std::nullopt;
}

}  // namespace corvane
