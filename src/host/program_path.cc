/*
 * Resolves argv[0] to an absolute path. A name holding a '/' is joined to the start directory and
 * only has to exist; a bare name is tried in each PATH entry in turn and must be an executable
 * regular file. Both routes join text alone, so the result is absolute only if start_directory is.
 */
#include "host/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

// Joins without touching the file system, dropping "." components; ".." stays, since
// removing it would be wrong behind a symbolic link.
std::string MakeAbsolute(std::string_view path, std::string_view start_directory) {
  std::string result;
  // The start directory is taken as it stands; only path is split and filtered. "./bin//x" from
  // "/home/u" gives "/home/u/bin/x".
  if (path.empty() || path.front() != '/') result.assign(start_directory);
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (result.empty() || result.back() != '/') result.push_back('/');
      result.append(part);
    }
    at = end + 1;
  }
  if (result.empty()) result.push_back('/');
  return result;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> FindProgramPath(std::string_view argv0,
                                           std::string_view start_directory,
                                           std::optional<std::string_view> path_variable) {
  if (argv0.empty()) return std::nullopt;
  if (argv0.find('/') != std::string_view::npos) {
    std::string path = MakeAbsolute(argv0, start_directory);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return path;
    return std::nullopt;
  }
  if (!path_variable) return std::nullopt;
  std::string_view rest = *path_variable;
  while (true) {
    std::size_t colon = rest.find(':');
    // After the last colon, npos as the length takes the whole remainder, so the final entry is
    // still tried before the loop breaks.
    std::string_view directory = rest.substr(0, colon);
    // An empty PATH entry means the current directory.
    std::string candidate =
        MakeAbsolute(std::string(directory.empty() ? "." : directory) + "/" + std::string(argv0),
                     start_directory);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace corvane
