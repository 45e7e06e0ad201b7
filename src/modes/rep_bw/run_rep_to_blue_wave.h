// The REP-BW run mode: the QWK reply packet BBS_ID.MSG in ReplyDir becomes Blue Wave reply
// files (.UPI, .UPL and one text file per reply).
#pragma once

#include "run/mode_result.h"
#include "run/runtime.h"

namespace corvane {

ModeResult RunRepToBlueWave(Runtime& rt, const Locations& locations);

}  // namespace corvane
