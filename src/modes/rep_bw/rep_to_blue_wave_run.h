// What the steps of one REP-BW run share: the open files, the header area that receives
// block 1 and then each message header, the text of the message being converted, and the
// names handed out so far.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/inf_file.h"
#include "formats/qwk_extended.h"
#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "modes/rep_bw/reply_name_chooser.h"
#include "run/memory_blocks.h"
#include "run/mode_result.h"
#include "files/output_set.h"
#include "run/runtime.h"
#include "files/stream_file.h"

namespace corvane {

struct RepToBlueWaveRun : ReplySetFiles {
  RepToBlueWaveRun(Runtime& runtime, const Locations& where)
      : ReplySetFiles(where), rt(runtime), outputs(runtime), packet(runtime), upi(runtime),
        upl(runtime), names(where.reply_dir) {}

  Runtime& rt;
  File lock;          // ReplyDir's, for the whole run
  OutputSet outputs;  // .UPI, .UPL and the texts, put in place together at the end
  StreamFile packet;
  StreamFile upi;
  StreamFile upl;
  QwkHeader header_area = QwkHeader::Blank();
  std::vector<InfArea> areas;  // of the .INF copy, for the echo tags
  ReplyNameChooser names;
  MemoryBlock text;            // the text of the current message, line ends converted
  std::size_t text_length = 0;
  ModeResult result;  // the replies converted so far
  // The extended reading: the packet's HEADERS.DAT sections by the offset of the header
  // they belong to, and that offset for the message being read.
  bool headers_read = false;
  std::vector<HeadersSection> headers;
  std::unordered_map<std::uint32_t, std::size_t> header_sections;
  std::uint32_t header_offset = kQwkBlockSize;
};

// ReplyDir's HEADERS.DAT, which comes with the reply packet.
std::string HeadersPath(const RepToBlueWaveRun& conversion);
// Reads HEADERS.DAT when the extended reading is on and the file is there.
void ReadReplyHeaders(RepToBlueWaveRun& conversion);

void StartBlueWaveReplies(RepToBlueWaveRun& conversion);
void ConvertRepMessages(RepToBlueWaveRun& conversion);
// Reads the text blocks of the message in the header area and turns each QWK line end
// into CR LF.
void ReadRepMessageText(RepToBlueWaveRun& conversion);
// "C.001 to C.ZZ9": every reply text file name of the conference.
std::string ReplyFileNameRange(std::uint16_t conference);
// Ends the run, before any reply is converted, when a conference has more replies in the
// packet than it has reply text file names free.
void RefuseRepliesBeyondNames(RepToBlueWaveRun& conversion);
// Chooses the reply text file name, appends both records and writes the text file.
void WriteBlueWaveReply(RepToBlueWaveRun& conversion);

}  // namespace corvane
