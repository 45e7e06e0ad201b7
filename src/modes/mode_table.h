// The modes of the program, one row each: the classic command line selects a mode by its
// name, the usage text and --help list them, and the archive form knows each one's packets.
// A new mode is a new row and its entry.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "run/mode_result.h"
#include "run/runtime.h"

namespace corvane {

enum class PacketKind {
  kBlueWaveMail,     // BBSID.INF/.MIX/.FTI/.DAT -> QWK mail BBSID.QWK
  kBlueWaveReplies,  // BBSID.UPI and/or .UPL with texts -> QWK replies BBSID.REP
  kQwkReplies,       // BBSID.MSG -> Blue Wave replies BBSID.NEW
  kQwkMail,          // MESSAGES.DAT/CONTROL.DAT -> Blue Wave mail BBSID.<day><n>
};

// Every failure ends the run; a normal return is a success.
using ModeEntry = std::function<ModeResult(Runtime&, const Locations&)>;

// How the archive form finds a mode's packet among an archive's members and names what it
// made of it.
struct PacketForm {
  PacketKind kind;
  std::string_view described;                // "a Blue Wave mail packet"
  std::array<std::string_view, 2> members;   // extensions that make the packet: "MIX", "FTI"
  std::string_view output_extension;         // of the archive written: ".QWK"
  std::string_view item;                     // what its summary counts: "message"
  std::string_view items;                    // "messages"
};

struct Mode {
  std::string_view name;     // as typed in argument 2: "BW-QWK"
  std::string_view takes;    // for --help: the files it reads
  std::string_view writes;   // and those it writes
  std::string_view example;  // the usage text's label for it: "Bluewave -> QWK"
  int listed;                // its place in the usage text and --help, which keep their old order
  ModeEntry entry;
  PacketForm packet;
  // The mode writes BBS_ID.INF itself, so a run needs no copy of an earlier one.
  bool writes_inf = false;
  // Named in the usage text, whose bytes stay those of the first three modes; --help and
  // the man page name every mode.
  bool in_usage_text = true;
};

// The real modes, in the order of the selection table ("/BW-QWK/BW-REP/REP-BW"), which is
// also the order the archive form tries their packets in.
std::span<const Mode> Modes();

// The modes in the order the usage text and --help list them.
std::vector<const Mode*> ListedModes(std::span<const Mode> modes);

}  // namespace corvane
