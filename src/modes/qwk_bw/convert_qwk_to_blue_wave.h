// QWK-BW: the unpacked QWK mail packet in PacketDir (MESSAGES.DAT, CONTROL.DAT and, when
// there, TOREADER.EXT and HEADERS.DAT) becomes the Blue Wave mail packet BBS_ID.INF, .MIX,
// .FTI and .DAT beside it, all or nothing. The QWK files stay as they are.
#pragma once

#include "run/mode_result.h"
#include "run/runtime.h"

namespace corvane {

// Returns normally only on success; every failure ends the program.
ModeResult RunQwkToBlueWave(Runtime& rt, const Locations& locations);

}  // namespace corvane
