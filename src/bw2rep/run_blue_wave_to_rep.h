// The BW-REP run mode: Blue Wave reply files in ReplyDir become the QWK reply packet
// BBS_ID.MSG.
#pragma once

#include "support/runtime.h"

namespace corvane {

void RunBlueWaveToRep(Runtime& rt, const Locations& locations);

}  // namespace corvane
