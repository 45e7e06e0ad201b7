// The .INF of each board's last mail packet, kept for converting its reply packets later:
// $XDG_DATA_HOME/corvane/BBSID.INF, else ~/.local/share/corvane/BBSID.INF. Both forms
// keep their copy there; the classic form also keeps its own copy beside its configuration,
// which a door may be set up to rely on, and which runs without a home directory have alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/host.h"

namespace corvane {

// The directory, or nullopt when neither XDG_DATA_HOME (absolute) nor HOME is set.
std::optional<std::string> InfStoreDirectory(Host& host);

// Copies inf_path into the store as BBSID.INF. nullopt on success, else what failed.
// check_signals runs while the store is held by another run (and may throw to end).
std::optional<std::string> KeepInf(Host& host, const std::string& inf_path, const std::string& bbs_id,
                                   std::string* kept_path, const std::function<void()>& check_signals);

// The store's BBSID.INF, when there is a store (whether or not the file is there).
std::optional<std::string> KeptInfPath(Host& host, const std::string& bbs_id);

// A kept copy that may be used: a regular file of this user under one name, not a link,
// large enough for the user's names and no larger than any board's .INF.
struct KeptInf {
  std::string path;
  std::string bytes;
  std::int64_t modified = 0;
};
std::optional<KeptInf> ReadKeptInf(Host& host, const std::string& path);

// Of the copy a form prefers and another one: the other when it is newer, differs and
// holds the same login and alias names (the same user's later packet of the board), else
// the preferred one; either when it is the only one that may be used.
std::optional<KeptInf> ChooseKeptInf(std::optional<KeptInf> preferred, std::optional<KeptInf> other);

}  // namespace corvane
