/*
 * Joins directory, name and extension into path strings.
 */
#include "bw2qwk/bw_qwk_state.h"
#include "support/text.h"

namespace corvane {

std::string PacketFilePath(const BwQwkState& state, std::string_view extension) {
  return state.locations.packet_dir + state.locations.bbs_id + std::string(extension);
}

std::string DirectoryPrefixOf(std::string_view path) {
  std::string directory = DirOf(path);
  // An empty directory becomes "." unless path starts with a separator; then the separator added
  // below stands alone.
  if (directory.empty() && !(path.size() > 0 && IsPathSeparator(path[0]))) directory.assign(1, '.');
  directory += kPathSeparator;
  return directory;
}

}  // namespace corvane
