// Whole-file moves of the archive form, through the host: renames that never replace,
// atomic copies, private directories, directory listings, and what stands at a path. The
// paths are the user's: a name found only in another letter case is not the one meant.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace corvane {

enum class RenameResult { kDone, kTargetExists, kFailed };

// The system's words for a call on path that failed: the reason in its Status when that
// names path, else the words for the code.
std::string FailureReason(Host& host, const std::string& path, const Status& status);
// A bare code has lost its reason on the way: pass the Status itself.
std::string FailureReason(Host& host, const std::string& path, int code) = delete;
// Renames from to to, failing with kTargetExists instead of replacing an existing to; the
// directory of to is flushed afterwards.
RenameResult RenameWithoutReplacing(Host& host, const std::string& from, const std::string& to,
                                    std::string* error);
// Makes directory and any missing parents (private to the user). False with *error.
bool MakePrivateDirectories(Host& host, const std::string& directory, std::string* error);
// Replaces to with a copy of from that appears whole (temporary beside it, flush, rename).
bool CopyFileAtomically(Host& host, const std::string& from, const std::string& to,
                        std::string* error);
// Names of the regular files directly in directory (no links), sorted bytewise.
std::vector<std::string> ListRegularFiles(Host& host, const std::string& directory);
// What is at path under exactly that name (links followed); nullopt for nothing there.
std::optional<EntryInfo> FindExactly(Host& host, const std::string& path);
// The size of the regular file at path, -1 when there is none.
long long RegularFileSize(Host& host, const std::string& path);
// Whether anything is at path (links followed).
bool PathExists(Host& host, const std::string& path);
// Whether path names a directory (links followed).
bool IsDirectory(Host& host, const std::string& path);

}  // namespace corvane
