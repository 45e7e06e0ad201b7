// corvane_packetgen: writes a deterministic Blue Wave mail packet or reply set for tests,
// demonstrations and benchmarks. The same options always give the same bytes.
//
//   corvane_packetgen --kind bw  [--size BYTES | --messages N] [--message-size typical|small]
//   corvane_packetgen --kind rep|upi|upl [--replies N]
//   common: --seed N --conferences N --dir DIR --bbs-id ID
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "packetgen/blue_wave_packet.h"
#include "packetgen/qwk_packet.h"
#include "packetgen/reply_sets.h"
#include "run/text.h"

namespace {

using namespace corvane::packetgen;

// Goes to stdout for --help and to stderr after a bad argument.
constexpr const char* kUsage =
    "usage: corvane_packetgen --kind bw|qwk|rep|upi|upl [options]\n"
    "  --kind bw    Blue Wave mail packet: ID.INF, ID.MIX, ID.FTI, ID.DAT\n"
    "  --kind qwk   QWK mail packet: MESSAGES.DAT, CONTROL.DAT, HEADERS.DAT, TOREADER.EXT\n"
    "               (--plain: MESSAGES.DAT and CONTROL.DAT only, long fields cut)\n"
    "  --kind rep   QWK reply packet ID.MSG (and ID.INF)\n"
    "  --kind upi   Blue Wave replies as REP-BW writes them: ID.UPI, ID.UPL, 1.001 ... (and ID.INF)\n"
    "  --kind upl   Blue Wave replies of a level-3 reader: ID.UPL, 00000.MSG ... (and ID.INF)\n"
    "  --seed N                 generator seed (default 1)\n"
    "  --size BYTES             bw: stop at this many .FTI + .DAT bytes, qwk: MESSAGES.DAT bytes;\n"
    "                           suffixes K, M, G (1024-based)\n"
    "  --messages N             bw, qwk: stop after N messages (default 100 when no --size)\n"
    "  --replies N              rep, upi, upl: number of replies (default 100)\n"
    "  --conferences N          number of areas (default 20)\n"
    "  --message-size typical|small  texts of 1-3 KB (default) or about 250 bytes\n"
    "  --dir DIR                output directory, made if missing (default .)\n"
    "  --bbs-id ID              packet name, at most 8 characters (default BENCH)\n";

// Reads an unsigned decimal number, with a 1024-based suffix where allowed: "64K" gives 64 * 1024
// = 65536. A sign, blank or other character throws invalid_argument, and so does a K, M or G where
// suffixes are not allowed.
std::uint64_t ParseNumber(std::string_view option, std::string_view text, bool allow_suffix) {
  std::uint64_t multiplier = 1;
  if (allow_suffix && !text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': multiplier = 1ull << 10; break;
      case 'M': case 'm': multiplier = 1ull << 20; break;
      case 'G': case 'g': multiplier = 1ull << 30; break;
      default: break;
    }
    if (multiplier != 1) text.remove_suffix(1);
  }
  // Checked after the suffix is taken off, so a bare "K" is refused like an empty text.
  if (text.empty()) throw std::invalid_argument(std::string(option) + " needs a number");
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw std::invalid_argument(std::string(option) + ": not a number");
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value * multiplier;
}

// Collects the options first and acts on --kind afterwards, so their order does not matter.
// Settings common to mail packets and reply sets are stored in both structures, because the kind
// may not be known yet. When an option is repeated, the last one counts.
int Run(int argc, char** argv) {
  std::string kind;
  BlueWaveOptions bw;
  ReplyOptions replies;
  bool plain = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Takes no value, so it must be handled before the next argument is consumed as one.
    if (option == "--plain") {
      plain = true;
      continue;
    }
    // Options from here on come in pairs; one at the end of the line has nothing to pair with.
    if (i + 1 >= argc) throw std::invalid_argument(std::string(option) + " needs a value");
    const std::string_view value = argv[++i];
    if (option == "--kind") {
      kind = value;
    } else if (option == "--seed") {
      bw.seed = replies.seed = ParseNumber(option, value, false);
    } else if (option == "--size") {
      bw.size = ParseNumber(option, value, true);
    } else if (option == "--messages") {
      bw.messages = ParseNumber(option, value, false);
    } else if (option == "--replies") {
      replies.replies = static_cast<int>(ParseNumber(option, value, false));
    } else if (option == "--conferences") {
      bw.conferences = replies.conferences = static_cast<int>(ParseNumber(option, value, false));
    } else if (option == "--message-size") {
      // Tested before the choice below, which would otherwise take any misspelling as typical.
      if (value != "typical" && value != "small") {
        throw std::invalid_argument("--message-size is typical or small");
      }
      bw.message_size = replies.message_size =
          value == "small" ? MessageSize::kSmall : MessageSize::kTypical;
    } else if (option == "--dir") {
      bw.dir = replies.dir = std::string(value);
    } else if (option == "--bbs-id") {
      // Cut to eight characters and then put in upper case: "mybbsname1" becomes "MYBBSNAM".
      std::string id(value.substr(0, 8));
      corvane::UpperCase(id);
      if (id.empty()) throw std::invalid_argument("--bbs-id cannot be empty");
      bw.bbs_id = replies.bbs_id = id;
    } else {
      throw std::invalid_argument("unknown option " + std::string(option));
    }
  }
  if (kind.empty()) throw std::invalid_argument("--kind is required");
  // An existing directory is no error here. --dir sets both structures, so making bw.dir serves
  // the reply sets too.
  std::filesystem::create_directories(bw.dir);

  if (kind == "bw") {
    const PacketSummary s = WriteBlueWavePacket(bw);
    // The casts match %llu, since std::uint64_t is unsigned long on some platforms.
    std::printf("%s: %llu messages (%llu personal) in %d areas, .DAT %llu bytes, .FTI %llu bytes\n",
                bw.bbs_id.c_str(), static_cast<unsigned long long>(s.messages),
                static_cast<unsigned long long>(s.personal), s.areas,
                static_cast<unsigned long long>(s.dat_bytes),
                static_cast<unsigned long long>(s.fti_bytes));
    return 0;
  }
  if (kind == "qwk") {
    QwkMailOptions qwk;
    // QwkMailOptions extends BlueWaveOptions; assigning through the base copies the shared
    // settings at once and leaves the QWK ones at their defaults.
    static_cast<BlueWaveOptions&>(qwk) = bw;
    // --plain has an effect for this kind alone; the others accept and ignore it.
    qwk.extended = !plain;
    const QwkMailSummary s = WriteQwkMailPacket(qwk);
    std::printf("%s: %llu messages (%llu personal, %llu with long fields) in %d conferences, "
                "MESSAGES.DAT %llu bytes\n",
                bw.bbs_id.c_str(), static_cast<unsigned long long>(s.messages),
                static_cast<unsigned long long>(s.personal),
                static_cast<unsigned long long>(s.long_fields), s.conferences,
                static_cast<unsigned long long>(s.messages_bytes));
    return 0;
  }
  ReplySummary s;
  // The three writers return the same summary type, so one line of output serves them all. An
  // unknown kind throws before anything is printed.
  if (kind == "rep") s = WriteQwkReplyPacket(replies);
  else if (kind == "upi") s = WriteUpiReplySet(replies);
  else if (kind == "upl") s = WriteUplReplySet(replies);
  else throw std::invalid_argument("unknown kind " + kind);
  std::printf("%s: %d replies (%d private), %llu text bytes\n", replies.bbs_id.c_str(), s.replies,
              s.private_replies, static_cast<unsigned long long>(s.text_bytes));
  return 0;
}

}  // namespace

// Exit status 0 is success or --help, 2 a bad argument, 1 any other standard exception, such as a
// directory that cannot be made.
int main(int argc, char** argv) {
  try {
    // invalid_argument derives from std::exception, so its handler has to come first or the usage
    // text would not be shown.
    return Run(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "corvane_packetgen: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane_packetgen: %s\n", e.what());
    return 1;
  }
}
