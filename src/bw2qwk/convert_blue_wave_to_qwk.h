// The BW-QWK run mode: an unpacked Blue Wave mail packet in PacketDir becomes the files of
// a QWK mail packet beside it.
#pragma once

#include "support/runtime.h"

namespace corvane {

// Returns normally only on success; every failure ends the program.
void ConvertBlueWaveToQwk(Runtime& rt, const Locations& locations);

}  // namespace corvane
