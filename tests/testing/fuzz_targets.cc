#include "testing/fuzz_targets.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "modes/bw_qwk/dates.h"
#include "modes/bw_rep/run_blue_wave_to_rep.h"
#include "formats/blue_wave_mail.h"
#include "host/host.h"
#include "host/memory_host.h"
#include "modes/qwk_bw/convert_qwk_to_blue_wave.h"
#include "modes/rep_bw/run_rep_to_blue_wave.h"
#include "shell/path_length.h"
#include "shell/read_configuration.h"
#include "run/calendar.h"
#include "run/program_end.h"
#include "run/text.h"
#include "testing/fault_host.h"
#include "testing/scoped_time_zone.h"
#include "testing/test_dir.h"

namespace corvane::testing {

std::optional<std::string> FuzzInput::NextFile() {
  if (ended()) return std::nullopt;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(NextByte()) << (8 * i);
  if (length == 0xFFFFFFFFu) return std::nullopt;
  const std::size_t take = std::min<std::size_t>(length, data_.size() - at_);
  std::string bytes(reinterpret_cast<const char*>(data_.data()) + at_, take);
  at_ += take;
  return bytes;
}

std::uint8_t FuzzInput::NextByte() {
  return at_ < data_.size() ? data_[at_++] : 0;
}

bool FuzzInput::Take(std::uint8_t byte) {
  if (at_ >= data_.size() || data_[at_] != byte) return false;
  ++at_;
  return true;
}

std::string FuzzInput::Rest() {
  const std::size_t from = at_;
  at_ = data_.size();
  return std::string(reinterpret_cast<const char*>(data_.data()) + from, data_.size() - from);
}

std::string EncodeFuzzFile(const std::optional<std::string>& bytes) {
  const std::uint32_t length = bytes ? static_cast<std::uint32_t>(bytes->size()) : 0xFFFFFFFFu;
  std::string record;
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  if (bytes) record += *bytes;
  return record;
}

std::string EncodeTypedFile(FuzzFileType type, const std::optional<std::string>& bytes,
                            std::uint8_t other) {
  std::string encoded(1, static_cast<char>(static_cast<std::uint8_t>(type) | (other << 3)));
  if (type == FuzzFileType::kRegular) encoded += EncodeFuzzFile(bytes);
  return encoded;
}

std::string EncodeReplyTextFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                 bool typed) {
  std::string encoded;
  for (const auto& [name, bytes] : files) {
    encoded.push_back(static_cast<char>(name.size()));
    encoded += name;
    encoded += typed ? EncodeTypedFile(FuzzFileType::kRegular, bytes) : EncodeFuzzFile(bytes);
  }
  return encoded;
}

namespace {

// A memory host of its own with the scratch directory in it.
struct Scratch {
  std::unique_ptr<MemoryHost> host = MakeMemoryHost();
  std::unique_ptr<TestDir> dir = MakeMemoryDir(*host);
};

struct Kept {
  bool asked = false;
  std::unique_ptr<Scratch> last;
};

Kept& KeptScratch() {
  static Kept kept;
  return kept;
}

// The scratch of one run: freed with the run (libFuzzer takes memory a run leaves behind
// for a leak, and runs the input again to find it), or kept when asked.
class RunScratch {
 public:
  ~RunScratch() {
    if (KeptScratch().asked) KeptScratch().last = std::move(scratch_);
  }
  Scratch& operator*() { return *scratch_; }

 private:
  std::unique_ptr<Scratch> scratch_ = std::make_unique<Scratch>();
};

}  // namespace

void KeepFuzzScratch() { KeptScratch().asked = true; }

const TestDir& FuzzScratch() {
  Kept& kept = KeptScratch();
  if (!kept.last) kept.last = std::make_unique<Scratch>();
  return *kept.last->dir;
}

namespace {

constexpr const char* kBbsId = "FUZZ";
constexpr const char* kCanary = "CANARY";
constexpr const char* kCanaryBytes = "must outlive every run";

// A file beside the run's directories that links may point at: its bytes must never reach
// an output (unless an input holds them already).
constexpr const char* kOutside = "OUTSIDE";
constexpr const char* kOutsideBytes = "a door's own file Q7xOUTSIDEz9K2vw, never sent";
constexpr std::string_view kOutsideMark = "Q7xOUTSIDEz9K2vw";

// An entry the run finds: a regular file (perhaps a second name of another file of the
// set), a symbolic link, a FIFO or a directory.
struct Entry {
  EntryKind kind = EntryKind::kRegular;
  std::string bytes;    // a regular file's data, a link's target
  std::string same_as;  // the file of the set this one is another name of
};

using Files = std::map<std::string, Entry>;  // path relative to the scratch -> entry

std::string ParentOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// A link's target text from the link at from to the entry at to (both relative to the
// scratch), relative as a hostile directory would plant it.
std::string LinkText(const std::string& from, const std::string& to) {
  const std::string dir = ParentOf(from);
  if (dir == ParentOf(to)) return dir.empty() ? to : to.substr(dir.size() + 1);
  return dir.empty() ? to : "../" + to;
}

// Reads the entries of a set of files from an input: each a regular file, or after the
// typed mark, the entry its type byte asks for.
class Layout {
 public:
  Layout(FuzzInput& input, std::vector<std::string> set)
      : input_(input), set_(std::move(set)), typed_(input.Take(kTypedLayoutMark)) {}

  bool typed() const { return typed_; }
  bool Has(const std::string& name) const {
    return std::find(read_.begin(), read_.end(), name) != read_.end();
  }

  // The entry of name; the last of a set takes the rest of the input.
  std::optional<Entry> Next(const std::string& name, bool last = false) {
    if (std::find(set_.begin(), set_.end(), name) == set_.end()) set_.push_back(name);
    read_.push_back(name);
    std::optional<Entry> entry = Read(name, last);
    if (entry && entry->kind == EntryKind::kRegular)
      regular_.emplace_back(entry->same_as.empty() ? name : entry->same_as, entry->bytes);
    return entry;
  }
  // Reads past an entry that is not laid out.
  void Skip() { (void)Read("SKIPPED", false); }

 private:
  std::optional<Entry> Read(const std::string& name, bool last) {
    const std::uint8_t type = typed_ ? input_.NextByte() : 0;
    const std::size_t other = type >> 3;
    std::optional<Entry> entry;
    switch (static_cast<FuzzFileType>(type & 7)) {
      case FuzzFileType::kLinkInSet:
        entry = Entry{EntryKind::kLink, LinkText(name, set_[other % set_.size()]), {}};
        break;
      case FuzzFileType::kLinkOutside:
        entry = Entry{EntryKind::kLink, LinkText(name, kOutside), {}};
        break;
      case FuzzFileType::kLinkDangling:
        entry = Entry{EntryKind::kLink, LinkText(name, "NOWHERE"), {}};
        break;
      case FuzzFileType::kFifo:
        entry = Entry{EntryKind::kFifo, {}, {}};
        break;
      case FuzzFileType::kDirectory:
        entry = Entry{EntryKind::kDirectory, {}, {}};
        break;
      case FuzzFileType::kSecondName:
        // Of a regular file read before (none: no entry).
        if (!regular_.empty()) {
          const auto& [origin, bytes] = regular_[other % regular_.size()];
          entry = Entry{EntryKind::kRegular, bytes, origin};
        }
        break;
      default: {
        std::optional<std::string> bytes =
            !last ? input_.NextFile() : input_.ended() ? std::nullopt : std::optional(input_.Rest());
        if (bytes) entry = Entry{EntryKind::kRegular, std::move(*bytes), {}};
        break;
      }
    }
    return entry;
  }

  FuzzInput& input_;
  std::vector<std::string> set_;
  bool typed_;
  std::vector<std::string> read_;
  std::vector<std::pair<std::string, std::string>> regular_;  // origin name, bytes
};

// Lays the entries out under the scratch directory, with the canary and the outside file
// beside the run's folders: files, FIFOs and directories first, then the names and links
// that may refer to them.
void Lay(const TestDir& scratch, std::initializer_list<const Files*> sets) {
  scratch.Write(kCanary, kCanaryBytes);
  scratch.Write(kOutside, kOutsideBytes);
  for (const bool referring : {false, true}) {
    for (const Files* files : sets) {
      for (const auto& [name, entry] : *files) {
        if ((entry.kind == EntryKind::kLink || !entry.same_as.empty()) != referring) continue;
        scratch.MakeDirectory(ParentOf(name));
        if (!entry.same_as.empty()) scratch.AddName(entry.same_as, name);
        else if (entry.kind == EntryKind::kLink) scratch.PlantLink(name, entry.bytes);
        else if (entry.kind == EntryKind::kFifo) scratch.PlantFifo(name);
        else if (entry.kind == EntryKind::kDirectory) scratch.MakeDirectory(name);
        else scratch.Write(name, entry.bytes);
      }
    }
  }
}

// Every entry directly in dir, as paths relative to the scratch directory.
std::vector<std::string> EntriesIn(const TestDir& scratch, const std::string& dir) {
  std::vector<std::string> names = scratch.List(dir);
  for (std::string& name : names) name = dir + "/" + name;
  return names;
}

struct Outcome {
  int exit_code = 0;
  std::string console;
  int open_handles = 0;
};

Outcome Run(Scratch& scratch, const std::function<void(Runtime&, const Locations&)>& conversion,
            const Locations& locations) {
  FaultRuntime run(*scratch.host);
  ScopedTimeZone zone(kFiveHoursWest);
  run.host.SetNow(CalendarFields{2026, 1, 15, 10, 30, 0});
  Outcome outcome;
  try {
    conversion(run.rt, locations);
  } catch (const ProgramEnd& end) {
    outcome.exit_code = end.exit_code;
  }
  outcome.console = run.console.output();
  outcome.open_handles = run.host.open_handles();
  return outcome;
}

// What must hold after any run: a code of the table, no handle left open, the canary and
// the kept files as they were, and the consumed files too unless the run succeeded.
std::string CheckRun(Scratch& scratch, const Outcome& outcome, const Files& kept,
                     const Files& consumed, const Files& other = {}) {
  std::string problems;
  auto problem = [&problems](const std::string& text) { problems += text + "\n"; };
  if (outcome.exit_code < 0 || outcome.exit_code > 254)
    problem("exit code " + std::to_string(outcome.exit_code));
  if (outcome.open_handles != 0)
    problem(std::to_string(outcome.open_handles) + " file handles left open");
  if (scratch.dir->ReadRegular(kCanary) != kCanaryBytes ||
      scratch.dir->ReadRegular(kOutside) != kOutsideBytes)
    problem("a file outside the run changed");
  // The host holds nothing else: the run made nothing outside the scratch directory but
  // its directory locks in the user's own lock directory.
  scratch.host->Remove("/home/user/.cache/corvane/locks");
  for (const char* emptied : {"/home/user/.cache/corvane", "/home/user/.cache", "/home/user", "/home"})
    if (scratch.host->List(emptied).empty()) scratch.host->Remove(emptied);
  if (scratch.host->List("/") != std::vector<std::string>{"tmp"} ||
      scratch.host->List("/tmp").size() != 1)
    problem("an entry made outside the run's directories");
  auto check = [&](const Files& files, const char* what) {
    for (const auto& [name, entry] : files) {
      if (entry.kind != EntryKind::kRegular) {
        if (scratch.host->KindOf(scratch.dir->file(name)) != entry.kind)
          problem(std::string(what) + " " + name + " is gone or of another kind");
        continue;
      }
      std::optional<std::string> now = scratch.dir->ReadRegular(name);
      if (!now) {
        problem(std::string(what) + " " + name + " is gone");
      } else if (*now != entry.bytes) {
        problem(std::string(what) + " " + name + " changed");
      }
    }
  };
  check(kept, "kept file");
  if (outcome.exit_code != kExitSuccess) check(consumed, "input");
  // The outside file's bytes in a file of the run's directories came through a link.
  bool sent = false;
  for (const Files* files : {&kept, &consumed, &other})
    for (const auto& [name, entry] : *files)
      sent = sent || (entry.kind == EntryKind::kRegular &&
                      entry.bytes.find(kOutsideMark) != std::string::npos);
  for (const char* dir : {"packet", "reply", "home"}) {
    if (sent || !scratch.dir->Exists(dir)) continue;
    for (const std::string& name : scratch.dir->List(dir)) {
      const std::optional<std::string> bytes = scratch.dir->ReadRegular(std::string(dir) + "/" + name);
      if (bytes && bytes->find(kOutsideMark) != std::string::npos)
        problem("the outside file's bytes in " + std::string(dir) + "/" + name);
    }
  }
  if (!problems.empty()) problems += "exit code " + std::to_string(outcome.exit_code) +
                                     ", console:\n" + outcome.console;
  return problems;
}

Locations RunLocations(const TestDir& scratch, const std::string& packet,
                       const std::string& reply, const std::string& home) {
  Locations locations;
  locations.packet_dir = scratch.file(packet) + "/";
  locations.reply_dir = scratch.file(reply) + "/";
  locations.home_dir = scratch.file(home) + "/";
  locations.bbs_id = kBbsId;
  locations.inf_copy_path = locations.home_dir + kBbsId + ".INF";
  locations.cfg_path = locations.home_dir + "corvane.CFG";
  for (const std::string* dir : {&packet, &reply, &home}) scratch.MakeDirectory(*dir);
  return locations;
}

void Add(Files& files, const std::string& name, std::optional<Entry> entry) {
  if (entry) files[name] = std::move(*entry);
}

std::string Unexpected(const std::vector<std::string>& entries,
                       const std::vector<std::string>& allowed) {
  std::string problems;
  for (const std::string& entry : entries)
    if (std::find(allowed.begin(), allowed.end(), entry) == allowed.end())
      problems += "unexpected file " + entry + "\n";
  return problems;
}

// A reply conversion with its files in reply/ and the .INF copy in home/: besides the
// checks of every run, it writes nothing into home/ or packet/.
std::string RunReplyMode(Scratch& scratch, ModeResult (*conversion)(Runtime&, const Locations&),
                         const Files& kept, const Files& consumed, const Files& other) {
  const Locations locations = RunLocations(*scratch.dir, "packet", "reply", "home");
  Lay(*scratch.dir, {&kept, &consumed, &other});
  const Outcome outcome = Run(scratch, conversion, locations);
  std::vector<std::string> home_allowed;
  for (const auto& [name, bytes] : kept) home_allowed.push_back(name);
  return CheckRun(scratch, outcome, kept, consumed, other) +
         Unexpected(EntriesIn(*scratch.dir, "home"), home_allowed) +
         Unexpected(EntriesIn(*scratch.dir, "packet"), {});
}

}  // namespace

std::string FuzzBlueWaveToQwk(FuzzBytes data) {
  RunScratch run_scratch;
  Scratch& scratch = *run_scratch;
  FuzzInput input(data);
  const std::string base = std::string("packet/") + kBbsId;
  Layout layout(input, {base + ".INF", base + ".MIX", base + ".FTI", base + ".DAT"});
  Files kept, consumed;
  Add(kept, base + ".INF", layout.Next(base + ".INF"));
  Add(consumed, base + ".MIX", layout.Next(base + ".MIX"));
  Add(consumed, base + ".FTI", layout.Next(base + ".FTI"));
  Add(consumed, base + ".DAT", layout.Next(base + ".DAT", true));
  // The packet directory is the program's own, so the .INF is its own copy too.
  const Locations locations = RunLocations(*scratch.dir, "packet", "packet", "packet");
  Lay(*scratch.dir, {&kept, &consumed});
  const Outcome outcome = Run(scratch, RunBlueWaveToQwk, locations);
  return CheckRun(scratch, outcome, kept, consumed);
}

namespace {

// The .MIX areas and the .FTI texts of a Blue Wave packet lie inside its files.
std::string CheckBlueWavePacket(const TestDir& dir, const std::string& base) {
  const std::string mix = dir.Read(base + ".MIX"), fti = dir.Read(base + ".FTI"),
                    dat = dir.Read(base + ".DAT");
  std::string problems;
  if (fti.size() % fti::kRecordSize != 0) problems += ".FTI of no whole records\n";
  std::uint64_t records = 0;
  for (std::size_t at = 0; at + mix::kRecordSize <= mix.size(); at += mix::kRecordSize) {
    const auto* m = reinterpret_cast<const std::uint8_t*>(mix.data()) + at;
    const std::uint64_t end = GetLong(m + mix::kHeaderOffset) +
                              std::uint64_t{GetWord(m + mix::kMessageCount)} * fti::kRecordSize;
    if (end > fti.size()) problems += ".MIX area past the end of the .FTI\n";
    records += GetWord(m + mix::kMessageCount);
  }
  if (records * fti::kRecordSize != fti.size()) problems += ".MIX counts other than the .FTI holds\n";
  for (std::size_t at = 0; at + fti::kRecordSize <= fti.size(); at += fti::kRecordSize) {
    const auto* r = reinterpret_cast<const std::uint8_t*>(fti.data()) + at;
    const std::uint64_t offset = GetLong(r + fti::kTextOffset), length = GetLong(r + fti::kTextLength);
    if (offset + length > dat.size() || length == 0 || dat[offset] != ' ')
      problems += "an .FTI text outside the .DAT or without its blank\n";
  }
  return problems;
}

}  // namespace

std::string FuzzQwkToBlueWave(FuzzBytes data) {
  RunScratch run_scratch;
  Scratch& scratch = *run_scratch;
  FuzzInput input(data);
  const std::vector<std::string> set = {"packet/CONTROL.DAT", "packet/TOREADER.EXT",
                                        "packet/HEADERS.DAT", "packet/MESSAGES.DAT"};
  Layout layout(input, set);
  Files kept;
  for (const std::string& name : set) Add(kept, name, layout.Next(name, name == set.back()));
  const Locations locations = RunLocations(*scratch.dir, "packet", "reply", "home");
  Lay(*scratch.dir, {&kept});
  const Outcome outcome = Run(scratch, RunQwkToBlueWave, locations);
  std::string problems = CheckRun(scratch, outcome, kept, {});
  const std::string base = std::string("packet/") + kBbsId;
  int written = 0;
  for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"})
    written += scratch.dir->ReadRegular(base + extension) ? 1 : 0;
  if (outcome.exit_code == kExitSuccess) {
    if (written != 4) problems += "a successful run without all four Blue Wave files\n";
    else problems += CheckBlueWavePacket(*scratch.dir, base);
  } else if (written != 0) {
    problems += "a failed run left Blue Wave files\n";
  }
  return problems;
}

std::string FuzzRepToBlueWave(FuzzBytes data) {
  RunScratch run_scratch;
  Scratch& scratch = *run_scratch;
  FuzzInput input(data);
  const std::string inf = std::string("home/") + kBbsId + ".INF",
                    packet = std::string("reply/") + kBbsId + ".MSG";
  Layout layout(input, {inf, packet});
  Files kept, consumed;
  Add(kept, inf, layout.Next(inf));
  Add(consumed, packet, layout.Next(packet, true));
  return RunReplyMode(scratch, RunRepToBlueWave, kept, consumed, {});
}

std::string FuzzBlueWaveToRep(FuzzBytes data) {
  RunScratch run_scratch;
  Scratch& scratch = *run_scratch;
  FuzzInput input(data);
  const std::string base = std::string("reply/") + kBbsId;
  const std::string inf = std::string("home/") + kBbsId + ".INF";
  Layout layout(input, {base + ".UPI", base + ".UPL", inf, base + ".MSG"});
  Files kept, consumed;
  Add(consumed, base + ".UPI", layout.Next(base + ".UPI"));
  Add(consumed, base + ".UPL", layout.Next(base + ".UPL"));
  Add(kept, inf, layout.Next(inf));
  Files earlier;  // a reply packet of an earlier run; the run may replace it
  Add(earlier, base + ".MSG", layout.Next(base + ".MSG"));
  while (!input.ended()) {
    const std::size_t length = std::min<std::size_t>(input.NextByte(), 16);
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name.push_back(static_cast<char>(input.NextByte()));
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    // A typed input names each entry once: a second name or link made to it stays true.
    const std::string path = "reply/" + name;
    if (!plain || (layout.typed() && layout.Has(path))) {
      layout.Skip();
      continue;
    }
    Add(consumed, path, layout.Next(path));
  }
  return RunReplyMode(scratch, RunBlueWaveToRep, kept, consumed, earlier);
}

namespace {

// The directory a configuration line gives, or nullopt when the line is refused as too
// long: up to CR, LF, CR LF or the end (a Ctrl-Z ends the file), less trailing bytes of
// codes 0 to 32, ending in a separator.
struct ExpectedConfiguration {
  std::optional<std::string> packet_dir;
  std::optional<std::string> reply_dir;
};

ExpectedConfiguration ModelConfiguration(std::string text) {
  text = text.substr(0, text.find(kCtrlZ));
  std::size_t at = 0;
  auto line = [&]() -> std::optional<std::string> {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    std::string directory = text.substr(at, end - at);
    at = end;
    if (at < text.size()) {
      const bool cr_lf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
      at += cr_lf ? 2 : 1;
    }
    const bool overlong = directory.size() > kHostPathLimit + 1024;
    while (!directory.empty() && static_cast<unsigned char>(directory.back()) <= 32)
      directory.pop_back();
    if (directory.empty() || !IsPathSeparator(directory.back())) directory += kPathSeparator;
    if (overlong || directory.size() + kLongestFileName > kHostPathLimit) return std::nullopt;
    return directory;
  };
  ExpectedConfiguration expected;
  expected.packet_dir = line();
  expected.reply_dir = line();
  return expected;
}

}  // namespace

std::string FuzzConfiguration(FuzzBytes data) {
  RunScratch run_scratch;
  Scratch& scratch = *run_scratch;
  const std::string text(reinterpret_cast<const char*>(data.data()), data.size());
  Files kept{{"bin/corvane.CFG", Entry{EntryKind::kRegular, text, {}}}};
  Lay(*scratch.dir, {&kept});
  Locations locations;
  const Outcome outcome = Run(
      scratch,
      [&](Runtime& rt, const Locations&) {
        ReadConfiguration(rt, scratch.dir->file("bin/corvane"), locations);
      },
      locations);
  std::string problems = CheckRun(scratch, outcome, kept, {});

  const ExpectedConfiguration expected = ModelConfiguration(text);
  const bool refused = !expected.packet_dir || !expected.reply_dir;
  if (refused) {
    if (outcome.exit_code != kExitFailure) problems += "an overlong directory was accepted\n";
  } else if (outcome.exit_code != kExitSuccess) {
    problems += "refused with " + std::to_string(outcome.exit_code) + ": " + outcome.console;
  } else {
    if (locations.packet_dir != *expected.packet_dir)
      problems += "packet directory [" + locations.packet_dir + "], expected [" +
                  *expected.packet_dir + "]\n";
    if (locations.reply_dir != *expected.reply_dir)
      problems += "reply directory [" + locations.reply_dir + "], expected [" +
                  *expected.reply_dir + "]\n";
  }
  return problems;
}

namespace {

// The zones dates are converted in: whole and half hours, summer time north and south (a
// half hour of it on Lord Howe), a zone file and a POSIX rule of the same zone, the
// extremes east and west, and a value the C library cannot read (UTC).
constexpr std::array<const char*, 12> kZones = {
    "UTC",
    "EST5EDT",
    "Europe/Berlin",
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "Asia/Kolkata",
    "JST-9",
    "America/St_Johns",
    "Australia/Lord_Howe",
    "America/Sao_Paulo",
    "Pacific/Kiritimati",
    "Pacific/Pago_Pago",
    "not a zone",
};
constexpr std::int64_t kDay = 86400;
// No zone is this far from UTC: the C library takes at most 24:59:59 for an offset of a TZ
// rule, and summer time without an offset of its own adds an hour.
constexpr std::int64_t kFurthestOffset = 26 * 3600;

std::int32_t Int32(FuzzInput& input) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(input.NextByte()) << (8 * i);
  return static_cast<std::int32_t>(value);
}

bool FieldsInRange(const CalendarFields& f) {
  return f.year >= 1970 && f.year < 2039 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
         f.day <= DaysInMonth(f.month, f.year) && f.hour >= 0 && f.hour < 24 &&
         f.minute >= 0 && f.minute < 60 && f.second >= 0 && f.second < 60;
}

std::string Show(const CalendarFields& f) {
  return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) +
         " " + std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" +
         std::to_string(f.second);
}

// A piece of two decimal digits at a 0-based offset, or -1.
int TwoDigitPiece(std::string_view text, std::size_t at) {
  if (text.size() < at + 2) return -1;
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// True when some moment shows the local fields: a time that a change to summer time skips
// has none. The candidates are the offsets in force up to a day either side.
bool LocalTimeExists(Host& host, const CalendarFields& f) {
  const std::int64_t naive = DateToUnix(f, 0);
  for (std::int64_t delta : {-kDay, -kDay / 2, std::int64_t{0}, kDay / 2, kDay}) {
    const std::int64_t offset = host.ZoneOffsetAtUnixTime(naive + delta);
    const std::int64_t moment = naive + offset;
    if (moment < 0 || moment > std::numeric_limits<std::int32_t>::max()) continue;
    const std::optional<CalendarFields> shown =
        UnixToDate(host, static_cast<std::int32_t>(moment));
    if (shown && *shown == f) return true;
  }
  return false;
}

// BW-REP then REP-BW: the local fields of a Unix time give that time back, or (in an hour
// that a change from summer time repeats) another moment showing the same fields.
void CheckUnixRoundTrip(Host& host, std::int32_t unix_time, std::string& problems) {
  const std::optional<CalendarFields> fields = UnixToDate(host, unix_time);
  if (!fields) {
    if (unix_time >= kDay) problems += std::to_string(unix_time) + " was not converted\n";
    return;
  }
  if (!FieldsInRange(*fields)) problems += "fields out of range: " + Show(*fields) + "\n";
  const std::int64_t offset = DateToUnix(*fields, 0) - static_cast<std::int64_t>(unix_time);
  if (offset > kFurthestOffset || offset < -kFurthestOffset)
    problems += std::to_string(unix_time) + " is " + Show(*fields) + " locally\n";
  const std::int32_t back = DateToUnix(host, *fields);
  const std::optional<CalendarFields> shown = UnixToDate(host, back);
  if (back != unix_time && !(shown && *shown == *fields))
    problems += std::to_string(unix_time) + " gave " + Show(*fields) + ", which is " +
                std::to_string(back) + "\n";
}

}  // namespace

std::string FuzzDates(FuzzBytes data) {
  static const std::unique_ptr<Host> host = MakeMemoryHost();
  FuzzInput input(data);
  const std::uint8_t selector = input.NextByte();
  std::string tz = kZones[input.NextByte() % kZones.size()];
  ScopedTimeZone zone(tz);
  std::string problems;
  switch (selector % 5) {
    case 0: {  // a QWK date text; a well-formed one that exists locally comes back unchanged
      const std::string text = input.Rest();
      const std::int32_t unix_time = DateTextToUnix(*host, text);
      CalendarFields sent;
      sent.month = TwoDigitPiece(text, 0);
      sent.day = TwoDigitPiece(text, 3);
      const int yy = TwoDigitPiece(text, 6);
      sent.year = yy < 0 ? -1 : yy < 70 ? 2000 + yy : 1900 + yy;
      sent.hour = TwoDigitPiece(text, 8);
      sent.minute = TwoDigitPiece(text, 11);
      sent.second = 30;
      if (FieldsInRange(sent) && unix_time != std::numeric_limits<std::int32_t>::max()) {
        const std::optional<CalendarFields> back = UnixToDate(*host, unix_time);
        if (!back && unix_time >= kDay)
          problems += Show(sent) + " gave " + std::to_string(unix_time) + ", not converted back\n";
        if (back && !(*back == sent) && LocalTimeExists(*host, sent))
          problems += Show(sent) + " came back as " + Show(*back) + "\n";
      }
      break;
    }
    case 1:  // Unix time to fields and back
      CheckUnixRoundTrip(*host, Int32(input), problems);
      break;
    case 2: {  // unvalidated fields of any value never overflow
      CalendarFields fields;
      fields.year = Int32(input);
      fields.month = Int32(input);
      fields.day = Int32(input);
      fields.hour = Int32(input);
      fields.minute = Int32(input);
      fields.second = Int32(input);
      (void)DateToUnix(*host, fields);
      (void)DaysInMonth(fields.month, fields.year);
      (void)TwoDigits(fields.day);
      break;
    }
    case 3: {  // the Blue Wave header's 20-byte date text
      std::array<std::uint8_t, fti::kDateWidth> date{};
      for (std::uint8_t& byte : date) byte = input.NextByte();
      const QwkDateTime converted = ConvertDateText(DateText(date));
      const std::array<std::uint8_t, 8> fido = ConvertFidoDate(DateText(date));
      if (!IsQwkDateForm(DateText(date)) && !std::equal(fido.begin(), fido.end(),
                                                        converted.date.begin()))
        problems += "a Fido date text did not take the Fido conversion\n";
      if (fido[0] > '1' || (fido[0] == '1' && fido[1] > '2'))
        problems += "month " + std::string(fido.begin(), fido.begin() + 2) + "\n";
      break;
    }
    default: {  // any TZ value: a zone name or rule of the fuzzer's making
      tz = input.Rest();
      // No path of its own: only names below the zone directory, never a device to read.
      std::erase_if(tz, [](char c) { return c == '/' || c == '\0'; });
      zone.Set(tz);
      for (std::int32_t unix_time : {1768478400, 1784116800, 0x7FFFFFFF})
        CheckUnixRoundTrip(*host, unix_time, problems);
      const int offset = host->ZoneOffsetAtLocalTime({2026, 7, 15, 12, 0, 30});
      if (offset > kFurthestOffset || offset < -kFurthestOffset)
        problems += std::to_string(offset) + " seconds west\n";
      break;
    }
  }
  if (!problems.empty()) problems = "TZ=" + tz + ": " + problems;
  return problems;
}

std::span<const FuzzTarget> FuzzTargets() {
  static constexpr std::array<FuzzTarget, 7> kTargets{{
      {"bw2qwk", FuzzBlueWaveToQwk},
      {"qwk2bw", FuzzQwkToBlueWave},
      {"rep2bw", FuzzRepToBlueWave},
      {"bw2rep", FuzzBlueWaveToRep},
      {"configuration", FuzzConfiguration},
      {"dates", FuzzDates},
      {"archive", FuzzArchive},
  }};
  return kTargets;
}

}  // namespace corvane::testing
