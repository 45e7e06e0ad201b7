// The BW-REP run mode: Blue Wave reply files in ReplyDir become the QWK reply packet
// BBS_ID.MSG.
#pragma once

#include "run/mode_result.h"
#include "run/runtime.h"

namespace corvane {

ModeResult RunBlueWaveToRep(Runtime& rt, const Locations& locations);

}  // namespace corvane
