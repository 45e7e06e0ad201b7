#include "shell/resolve_locations.h"

#include <string>

#include "shell/path_length.h"
#include "support/dos_files.h"
#include "support/file_copy.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

void ResolveLocations(Runtime& rt, std::string_view program_path, std::string_view packet_name,
                      Locations& locations) {
  locations.home_dir = DirOf(program_path);
  EnsureTrailingSeparator(locations.home_dir);
  CheckPathLength(rt, locations.home_dir, kLongestFileName);

  locations.bbs_id = NameOf(packet_name);
  UpperCase(locations.bbs_id);

  const std::string packet_inf_path = locations.packet_dir + locations.bbs_id + ".INF";
  locations.inf_copy_path = locations.home_dir + locations.bbs_id + ".INF";

  if (dos_exists(rt, packet_inf_path)) CopyFile(rt, packet_inf_path, locations.inf_copy_path);
  // Every run mode reads the copy (REP-BW takes the user's names from it); without one
  // there is nothing to do, and nothing to say.
  if (!dos_exists(rt, locations.inf_copy_path)) EndProgram(kExitFailure);
}

}  // namespace corvane
