/*
 * Makes a randomly named directory under a parent and hands it out as an object whose destructor
 * removes the whole tree. The object holds a reference to the host, which must outlive it.
 */
#include <memory>
#include <string>

#include "host/file_moves.h"
#include "host/host.h"

namespace corvane {
namespace {

class MadeDirectory final : public WorkingDirectory {
 public:
  MadeDirectory(Host& host, std::string path) : host_(host), path_(std::move(path)) {}
  ~MadeDirectory() override { host_.RemoveTree(path_); }
  const std::string& path() const override { return path_; }

 private:
  Host& host_;
  std::string path_;
};

}  // namespace

std::unique_ptr<WorkingDirectory> Host::MakeWorkingDirectory(std::string_view parent,
                                                             std::string* error) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string prefix(parent);
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  prefix += "corvane-";
  Status code = kDosFileExists;
  // Only a name already taken leads to another try; success or a different failure ends the loop
  // at once. MakeDirectory itself claims the name, so no check beforehand is needed.
  for (int attempt = 0; attempt < 100 && code == kDosFileExists; ++attempt) {
    unsigned char random[6];
    RandomBytes(random, sizeof random);
    std::string path = prefix;
    // The - 1 leaves out the terminating null, so the divisor is 62: byte 200 gives index 14, the
    // letter O.
    for (unsigned char byte : random) path += kLetters[byte % (sizeof kLetters - 1)];
    code = MakeDirectory(path);
    if (code == kDosOk) return std::make_unique<MadeDirectory>(*this, path);
    if (code != kDosFileExists) *error = std::string(parent) + ": " + FailureReason(*this, path, code);
  }
  if (code == kDosFileExists) *error = std::string(parent) + ": " + FailureReason(*this, prefix, code);
  return nullptr;
}

}  // namespace corvane
