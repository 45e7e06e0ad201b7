// The .INF of a Blue Wave mail packet made from a QWK packet's CONTROL.DAT and TOREADER.EXT:
// the user, the board and one area per conference, numbered and tagged by the conference
// number so that replies written on it map back to the same conference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/control_dat.h"
#include "formats/qwk_extended.h"

namespace corvane {

// The area_flags and network_type of a conference: TOREADER.EXT's letters when it lists
// the conference, else a public area the user scans and may post in.
BlueWaveAreaKind AreaKindOf(const ToReaderExt* toreader, std::uint16_t conference);

// The whole .INF: header and area records in CONTROL.DAT's order. reader_files are the
// welcome, news and goodbye files the packet holds; bbs_id names the packet when
// CONTROL.DAT's own id is empty.
std::vector<std::uint8_t> BuildBlueWaveInf(const ControlDat& control, const ToReaderExt* toreader,
                                           const std::vector<std::string>& reader_files,
                                           std::string_view bbs_id);

}  // namespace corvane
