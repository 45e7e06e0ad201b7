#include "shell/resolve_locations.h"

#include <optional>
#include <string>
#include <utility>

#include "convert/inf_store.h"
#include "host/file.h"
#include "shell/path_length.h"
#include "files/dos_files.h"
#include "files/file_copy.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {
namespace {

// With no .INF in the packet directory, a newer copy the archive form kept for the same
// user replaces the one beside the configuration; one of another user (another caller
// of a door that shares this account) never does.
void TakeNewerKeptCopy(Runtime& rt, const Locations& locations) {
  const std::optional<std::string> store = KeptInfPath(rt.host, locations.bbs_id);
  if (!store) return;
  std::optional<KeptInf> kept = ReadKeptInf(rt.host, *store);
  if (!kept) return;
  if (dos_exists(rt, locations.inf_copy_path)) {
    std::optional<KeptInf> beside = ReadKeptInf(rt.host, locations.inf_copy_path);
    if (!beside || ChooseKeptInf(std::move(beside), std::move(kept))->path != *store) return;
  }
  CopyFile(rt, *store, locations.inf_copy_path);
}

}  // namespace

// The copy goes into the store the archive form reads too, where there is one. The copy
// beside the configuration is the one this form needs, so the store's is a courtesy: a
// door's user without a home, or a store that cannot be written, changes nothing here.
void KeepInfInStore(Runtime& rt, const Locations& locations) {
  std::string kept;
  (void)KeepInf(rt.host, locations.inf_copy_path, locations.bbs_id, &kept, [&rt] { EndRunOnSignal(rt); });
}

void ResolveLocations(Runtime& rt, std::string_view packet_name, Locations& locations,
                      bool inf_required) {
  // The configuration's own directory: beside the program that is the program's directory;
  // for a per-user configuration, a directory the user can write the .INF copy into.
  locations.home_dir = DirOf(locations.cfg_path);
  EnsureTrailingSeparator(locations.home_dir);
  CheckPathLength(rt, locations.home_dir, kLongestFileName);

  // Each directory is opened once, here: a caller who swaps one of them (a reply directory
  // of theirs in a shared place) for a link later in the run redirects nothing.
  // A directory that is not there yet fails later, with the mode's own message.
  for (const std::string* directory :
       {&locations.packet_dir, &locations.reply_dir, &locations.home_dir}) {
    if (rt.host.AnchorDirectory(*directory) == kRefusedOthersLink)
      EndProgram(kExitFailure, "corvane: " + ShownName(*directory) + " is refused");
  }

  locations.bbs_id = NameOf(packet_name);
  UpperCase(locations.bbs_id);

  const std::string packet_inf_path = locations.packet_dir + locations.bbs_id + ".INF";
  locations.inf_copy_path = locations.home_dir + locations.bbs_id + ".INF";

  if (dos_exists(rt, packet_inf_path)) {
    // Holding the directory's lock for the copy, the temporaries of copies killed earlier
    // go first. While another run holds it the copy goes ahead without that clean-up,
    // as a run elsewhere must not wait for one using this directory.
    File home;
    if (File::TryLockDirectory(rt.host, locations.home_dir, &home) == kDosOk)
      rt.host.DeleteTemporaries(locations.home_dir);
    CopyFile(rt, packet_inf_path, locations.inf_copy_path);
    KeepInfInStore(rt, locations);
  } else if (inf_required) {
    TakeNewerKeptCopy(rt, locations);
  }
  // Every run mode reads the copy (REP-BW takes the user's names from it); without one
  // there is nothing to do. The screen says nothing, but a batch log must show why.
  if (inf_required && !dos_exists(rt, locations.inf_copy_path)) {
    EndProgram(kExitFailure, "corvane: no " + locations.bbs_id + ".INF in " +
                                 ShownName(rt.host.NameOnDisk(locations.packet_dir)) + " or " +
                                 ShownName(rt.host.NameOnDisk(locations.home_dir)));
  }
}

}  // namespace corvane
