#include "convert/inf_store.h"

#include "formats/inf_file.h"
#include "host/file.h"
#include "host/file_moves.h"
#include "files/output_set.h"

namespace corvane {
namespace {

// Far above a board of 65,535 areas (5 MB): a kept file larger than this is no .INF.
constexpr std::int64_t kLargestKeptInf = std::int64_t{16} << 20;

std::string_view UserNames(const KeptInf& inf) {
  return std::string_view(inf.bytes).substr(inf::kLoginName, inf::kNamesPrefixSize - inf::kLoginName);
}

// The text of a name field up to its NUL, so bytes after it do not tell two users apart.
std::string NameField(std::string_view names, std::size_t offset) {
  std::string_view field = names.substr(offset, inf::kUserNameWidth);
  return std::string(field.substr(0, field.find('\0')));
}

bool SameUser(const KeptInf& a, const KeptInf& b) {
  const std::size_t alias = inf::kAliasName - inf::kLoginName;
  return NameField(UserNames(a), 0) == NameField(UserNames(b), 0) &&
         NameField(UserNames(a), alias) == NameField(UserNames(b), alias);
}

}  // namespace

std::optional<std::string> InfStoreDirectory(Host& host) {
  // A relative XDG_DATA_HOME is passed over in favour of HOME, so the store does not depend on the
  // current directory.
  if (auto data = host.GetEnvironment("XDG_DATA_HOME"); data && !data->empty() && (*data)[0] == '/')
    return *data + "/corvane";
  if (auto home = host.GetEnvironment("HOME"); home && !home->empty())
    return *home + "/.local/share/corvane";
  return std::nullopt;
}

std::optional<std::string> KeepInf(Host& host, const std::string& inf_path, const std::string& bbs_id,
                                   std::string* kept_path, const std::function<void()>& check_signals) {
  std::optional<std::string> directory = InfStoreDirectory(host);
  if (!directory) return std::string("neither XDG_DATA_HOME nor HOME is set");
  std::string error;
  if (!MakePrivateDirectories(host, *directory, &error)) return error;
  // Two runs keeping .INFs at once each hold the store for their copy, so neither takes
  // the other's temporary for one a killed run left.
  File lock;
  if (ClaimDirectory(host, *directory, &lock, check_signals) == kDosLockViolation)
    return "another run is converting in " + *directory;
  *kept_path = *directory + "/" + bbs_id + ".INF";
  if (!CopyFileAtomically(host, inf_path, *kept_path, &error)) return error;
  return std::nullopt;
}

std::optional<std::string> KeptInfPath(Host& host, const std::string& bbs_id) {
  std::optional<std::string> directory = InfStoreDirectory(host);
  if (!directory) return std::nullopt;
  return *directory + "/" + bbs_id + ".INF";
}

std::optional<KeptInf> ReadKeptInf(Host& host, const std::string& path) {
  // Looked at first, so that a copy not there leaves no failure behind for a later report.
  std::optional<EntryInfo> entry = FindExactly(host, path);
  if (!entry || entry->is_link || !entry->is_regular) return std::nullopt;
  // Opened as a stranger's file: no link, FIFO or second name; what is checked is what was
  // opened, so nothing can be swapped in between.
  File file;
  if (File::Open(host, path, OpenMode::CallerInput(), &file) != kDosOk) return std::nullopt;
  EntryInfo info;
  if (file.Describe(&info) != kDosOk || !info.is_regular || info.foreign) return std::nullopt;
  const auto size = static_cast<std::int64_t>(info.size);
  if (size < static_cast<std::int64_t>(inf::kNamesPrefixSize) || size > kLargestKeptInf) return std::nullopt;
  KeptInf kept{path, std::string(static_cast<std::size_t>(size), '\0'), info.modified};
  std::size_t got = 0;
  if (file.Read(kept.bytes.data(), kept.bytes.size(), &got) != kDosOk || got != kept.bytes.size())
    return std::nullopt;
  return kept;
}

std::optional<KeptInf> ChooseKeptInf(std::optional<KeptInf> preferred, std::optional<KeptInf> other) {
  if (!preferred) return other;
  if (other && other->modified > preferred->modified && other->bytes != preferred->bytes &&
      SameUser(*preferred, *other))
    return other;
  return preferred;
}

}  // namespace corvane
