// A host that keeps a whole file tree in memory, for tests and fuzzing: the same DOS codes,
// letter-case lookup, temporaries, locks and failure reasons as the real host, without a
// disk, a clock that moves or a pause that waits. Entries the real tree can hold and a
// hostile directory plants (symbolic links, FIFOs, devices, second names) can be made here
// too, and a capacity makes the disk fill up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace corvane {

enum class EntryKind { kDirectory, kRegular, kLink, kFifo, kDevice };

struct MemoryHostOptions {
  // Bytes all regular files together may hold; a write beyond is short, as on a full disk.
  std::optional<std::uint64_t> capacity;
  // Unset: the system's local time.
  std::optional<CalendarFields> now;
  std::map<std::string, std::string> environment;
  // The user's home directory as the password file gives it (where locks go without HOME).
  std::string user_home = "/home/user";
  std::string program_path = "/corvane";
  std::uint32_t random_seed = 1;
};

class MemoryHost : public Host {
 public:
  // ---- The tree as a test lays it out and inspects it. Paths are absolute, '/' between
  // components, letter case exact; missing parent directories are made.
  virtual void Put(std::string_view path, std::string_view bytes) = 0;
  // The bytes of a regular file (a link not followed); nullopt for anything else.
  virtual std::optional<std::string> Get(std::string_view path) = 0;
  // The entry itself (a link not followed); nullopt when there is none.
  virtual std::optional<EntryKind> KindOf(std::string_view path) = 0;
  // Names in a directory, sorted bytewise; empty when it is none.
  virtual std::vector<std::string> List(std::string_view path) = 0;
  virtual void MakeDirectories(std::string_view path) = 0;
  // A new entry of kind (a link pointing at target); an existing one is replaced.
  virtual void Plant(std::string_view path, EntryKind kind, std::string_view target = {}) = 0;
  // A second name for an existing entry.
  virtual void AddName(std::string_view existing, std::string_view path) = 0;
  // The entry and everything below it; nothing when there is none.
  virtual void Remove(std::string_view path) = 0;

  virtual const std::string& standard_output() const = 0;
  virtual const std::string& standard_error() const = 0;
};

std::unique_ptr<MemoryHost> MakeMemoryHost(MemoryHostOptions options = {});

}  // namespace corvane
