/*
 * Holds the fixed table that ties each mode's name to its entry function, its help texts and the
 * form of its packets, and derives the listing order from it. The table's own order and the
 * listing order differ, so a row carries its listing place in a separate number. Callers get views
 * of the rows, not copies.
 */
#include "modes/mode_table.h"

#include <algorithm>

#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "modes/bw_rep/run_blue_wave_to_rep.h"
#include "modes/qwk_bw/convert_qwk_to_blue_wave.h"
#include "modes/rep_bw/run_rep_to_blue_wave.h"

namespace corvane {

std::span<const Mode> Modes() {
  // Built on the first call and kept until the program ends, so the returned span and pointers to
  // its rows stay valid.
  static const Mode kModes[] = {
      {.name = "BW-QWK",
       .takes = "BBS_ID.INF/.MIX/.FTI/.DAT",
       .writes = "MESSAGES.DAT, CONTROL.DAT, *.NDX",
       .example = "Bluewave -> QWK",
       .listed = 1,
       .entry = RunBlueWaveToQwk,
       .packet = {PacketKind::kBlueWaveMail, "a Blue Wave mail packet", {"MIX", "FTI"}, ".QWK",
                  "message", "messages"}},
      {.name = "BW-REP",
       .takes = "BBS_ID.UPI (or .UPL) and the reply texts",
       .writes = "QWK reply packet BBS_ID.MSG",
       .example = "BW .NEW  -> REP",
       .listed = 3,
       .entry = RunBlueWaveToRep,
       .packet = {PacketKind::kBlueWaveReplies, "Blue Wave replies", {"UPI", "UPL"}, ".REP",
                  "reply", "replies"}},
      {.name = "REP-BW",
       .takes = "QWK reply packet BBS_ID.MSG",
       .writes = "BBS_ID.UPI, BBS_ID.UPL and the reply texts",
       .example = "REP -> BW .NEW ",
       .listed = 2,
       .entry = RunRepToBlueWave,
       .packet = {PacketKind::kQwkReplies, "a QWK reply packet", {"MSG"}, ".NEW", "reply",
                  "replies"}},
      {.name = "QWK-BW",
       .takes = "MESSAGES.DAT, CONTROL.DAT (HEADERS.DAT, TOREADER.EXT)",
       .writes = "BBS_ID.INF/.MIX/.FTI/.DAT",
       .example = "QWK -> Bluewave",
       .listed = 4,
       .entry = RunQwkToBlueWave,
       // Its archive is known by MESSAGES.DAT, whose base name is no packet id: the id comes
       // from CONTROL.DAT or the archive's name.
       .packet = {PacketKind::kQwkMail, "a QWK mail packet", {"", ""}, "", "message",
                  "messages"},
       .writes_inf = true,
       .in_usage_text = false},
  };
  return kModes;
}

std::vector<const Mode*> ListedModes(std::span<const Mode> modes) {
  std::vector<const Mode*> listed;
  for (const Mode& mode : modes) listed.push_back(&mode);
  // Sorts the pointers by the rows' listed number and leaves the table alone: 1, 3, 2, 4 in the
  // table comes out as BW-QWK, REP-BW, BW-REP, QWK-BW. The pointers are good only as long as the
  // modes passed in.
  std::ranges::stable_sort(listed, {}, &Mode::listed);
  return listed;
}

}  // namespace corvane
