// The program's own directory, the packet base name and the program's copy of the packet
// information file, which every run mode needs.
#pragma once

#include <string_view>

#include "run/runtime.h"

namespace corvane {

// Sets home_dir (the directory of the configuration file read), bbs_id and inf_copy_path;
// refreshes HomeDir/BBS_ID.INF from the packet directory when the packet has one, keeping
// it in the .INF store as well; without one there, a newer copy the store holds for the
// same user refreshes it (convert/inf_store.h). Ends with
// code 1 when no copy exists afterwards: nothing on the console, and after the screen is
// back one line on standard error naming both places looked in.
// Without inf_required (a mode that writes BBS_ID.INF) no copy needs to exist yet.
void ResolveLocations(Runtime& rt, std::string_view packet_name, Locations& locations,
                      bool inf_required = true);

}  // namespace corvane

namespace corvane {

// Keeps HomeDir/BBS_ID.INF in the .INF store too, where there is one; quietly, as this
// form needs only its own copy.
void KeepInfInStore(Runtime& rt, const Locations& locations);

}  // namespace corvane
