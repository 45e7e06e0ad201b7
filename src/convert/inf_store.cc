#include "convert/inf_store.h"

#include "convert/convert_console.h"
#include "host/file.h"
#include "host/file_moves.h"
#include "files/output_set.h"

namespace corvane {

std::optional<std::string> InfStoreDirectory(Host& host) {
  if (auto data = host.GetEnvironment("XDG_DATA_HOME"); data && !data->empty() && (*data)[0] == '/')
    return *data + "/corvane";
  if (auto home = host.GetEnvironment("HOME"); home && !home->empty())
    return *home + "/.local/share/corvane";
  return std::nullopt;
}

std::optional<std::string> KeepInf(Host& host, const std::string& inf_path, const std::string& bbs_id,
                                   std::string* kept_path) {
  std::optional<std::string> directory = InfStoreDirectory(host);
  if (!directory) return std::string("neither XDG_DATA_HOME nor HOME is set");
  std::string error;
  if (!MakePrivateDirectories(host, *directory, &error)) return error;
  // Two runs keeping .INFs at once each hold the store for their copy, so neither takes
  // the other's temporary for one a killed run left.
  File lock;
  if (ClaimDirectory(host, *directory, &lock, EndOnSignal) == kDosLockViolation)
    return "another run is converting in " + *directory;
  *kept_path = *directory + "/" + bbs_id + ".INF";
  if (!CopyFileAtomically(host, inf_path, *kept_path, &error)) return error;
  return std::nullopt;
}

std::optional<std::string> FindKeptInf(Host& host, const std::string& bbs_id) {
  std::optional<std::string> directory = InfStoreDirectory(host);
  if (!directory) return std::nullopt;
  std::string path = *directory + "/" + bbs_id + ".INF";
  if (RegularFileSize(host, path) < 0) return std::nullopt;
  return path;
}

}  // namespace corvane
