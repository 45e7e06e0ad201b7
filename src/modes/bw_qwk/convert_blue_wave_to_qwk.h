// The BW-QWK run mode: an unpacked Blue Wave mail packet in PacketDir becomes the files of
// a QWK mail packet beside it.
#pragma once

#include "run/mode_result.h"
#include "run/runtime.h"

namespace corvane {

// Returns normally only on success; every failure ends the program.
ModeResult RunBlueWaveToQwk(Runtime& rt, const Locations& locations);

}  // namespace corvane
