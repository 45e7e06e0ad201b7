// The .INF of each board's last mail packet, kept for converting its reply archives later:
// $XDG_DATA_HOME/corvane/BBSID.INF, else ~/.local/share/corvane/BBSID.INF.
#pragma once

#include <optional>
#include <string>

#include "host/host.h"

namespace corvane {

// The directory, or nullopt when neither XDG_DATA_HOME (absolute) nor HOME is set.
std::optional<std::string> InfStoreDirectory(Host& host);

// Copies inf_path into the store as BBSID.INF. nullopt on success, else what failed.
std::optional<std::string> KeepInf(Host& host, const std::string& inf_path, const std::string& bbs_id,
                                   std::string* kept_path);

// The kept BBSID.INF, when there is one.
std::optional<std::string> FindKeptInf(Host& host, const std::string& bbs_id);

}  // namespace corvane
