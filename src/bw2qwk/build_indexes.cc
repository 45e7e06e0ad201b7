/*
 * Walks MESSAGES.DAT from header to header and writes a five-byte record for each message: its
 * block number as an MBF single, then a conference byte. The record goes to the index of the
 * message's conference and, when the addressee's name code equals that of the alias or the login
 * name, to PERSONAL.NDX as well. One conference index is open at a time and is exchanged when the
 * conference number changes. IndexFilesOfRun is shared by the index files and the final clean-up,
 * which goes through every conference listed or met.
 */
#include "bw2qwk/build_indexes.h"

#include <array>
#include <set>

#include "bw2qwk/bw_qwk_state.h"
#include "bw2qwk/index_file.h"
#include "bw2qwk/long_to_mbf.h"
#include "bw2qwk/name_code.h"
#include "formats/qwk_message.h"
#include "support/dos_files.h"
#include "support/program_end.h"
#include "support/record_file.h"
#include "support/text.h"

namespace corvane {

namespace {

constexpr std::uint16_t kMessageRecordsPerBuffer = 512;

// Closes MESSAGES.DAT however the walk ends.
struct MessagesFile {
  explicit MessagesFile(Runtime& runtime) : rt(runtime) {}
  // Covers the failure paths too. After a normal walk the file is already closed, so rec_close has
  // to accept a second call.
  ~MessagesFile() { rec_close(rt, file); }
  Runtime& rt;
  BufferedRecordFile file;
};

// Each progress line overwrites the one before.
void WriteProgressLine(Runtime& rt, std::int32_t conference) {
  rt.console.Write("Verifying conference # " + NumberToText(conference, 8) + std::string(15, ' ') +
                   "\r");
}

}  // namespace

std::string IndexFileName(std::int32_t conference) {
  std::string name = NumberToText(conference, 8);
  if (name.size() < 3) name.insert(0, 3 - name.size(), '0');
  return name + ".NDX";
}

void BuildIndexes(Runtime& rt, std::string_view messages_path, std::string_view alias,
                  std::string_view login_name, const std::vector<std::uint16_t>& listed_conferences) {
  const std::string alias_code = NameCode(alias);
  const std::string login_code = NameCode(login_name);
  const std::string index_dir = DirectoryPrefixOf(messages_path);
  const std::string path(messages_path);

  MessagesFile messages(rt);
  rec_open(rt, messages.file, path, kMessageRecordsPerBuffer, kQwkBlockSize, 2);
  if (rt.dos.rec_failed) IndexFailure(rt, "Cannot open: " + path);
  QwkHeader header;
  rec_read(rt, messages.file, header.bytes.data());
  if (rt.dos.rec_failed) IndexFailure(rt, path + " packet header Read error!");

  IndexFilesOfRun run;
  std::set<std::int32_t> conferences(listed_conferences.begin(), listed_conferences.end());
  conferences.insert(0);
  // The set is captured by reference, so the call after the walk also covers the conferences that
  // the walk added.
  auto delete_leftovers = [&] {
    for (std::int32_t conference : conferences)
      DeleteLeftoverIndex(rt, run, index_dir + IndexFileName(conference));
    DeleteLeftoverIndex(rt, run, index_dir + "PERSONAL.NDX");
  };
  std::int32_t current_conference = 0;
  std::uint8_t conference_byte = 0;
  // Block 1 is the packet header; the loop adds 1 before each message, so the first gets block 2.
  std::int32_t current_block = 1;
  IndexFile conference_index(rt, run);
  WriteProgressLine(rt, 0);
  conference_index.SetPath(index_dir + IndexFileName(0));

  rec_read(rt, messages.file, header.bytes.data());
  if (rt.dos.rec_failed) {
    delete_leftovers();
    IndexFailure(rt, "Unexpected end of " + path);
  }
  // Opened (and so emptied) only once the packet has a message to index.
  IndexFile personal_index(rt, run);
  personal_index.SetPath(index_dir + "PERSONAL.NDX");
  personal_index.Open();

  std::array<std::uint8_t, kNdxRecordSize> record;
  for (;;) {
    ++current_block;
    std::int32_t conference = header.Word(qwk::kConference);
    if (conference != current_conference) {
      // The old index is finished before the path changes. This happens ahead of the block count
      // test, so the walk can end with an index that has no record, which the closing call then
      // deletes.
      conference_index.CloseAndDeleteIfEmpty();
      current_conference = conference;
      conferences.insert(conference);
      WriteProgressLine(rt, current_conference);
      conference_index.SetPath(index_dir + IndexFileName(current_conference));
      // The record has one byte for the conference: 255 is stored as it is, 300 as 0.
      conference_byte =
          current_conference <= 255 ? static_cast<std::uint8_t>(current_conference) : 0;
    }
    // A blocks field of 0, without digits or above 32768 ends the walk here.
    auto extra_blocks = static_cast<std::int16_t>(header.Blocks() - 1);
    // The count is cut to sixteen bits: a field of 0 gives -1, and 32769 gives 32768, which wraps
    // to -32768.
    if (extra_blocks < 0) break;
    MbfSingle block = LongToMbf(current_block);
    std::copy(block.begin(), block.end(), record.begin());
    record[4] = conference_byte;
    std::string_view to(reinterpret_cast<const char*>(header.bytes.data()) + qwk::kTo,
                        qwk::kNameWidth);
    std::string code = NameCode(to);
    // A single test for both names gives a message one personal record even when both match.
    if (code == alias_code || code == login_code) personal_index.Append(record.data());
    conference_index.Append(record.data());
    current_block += extra_blocks;

    // Records are sought from 0. A message of 3 blocks at block 2 leaves current_block at 4, which
    // is the fifth block, and the increment at the top of the loop then makes it 5.
    rec_seek(rt, messages.file, static_cast<std::uint32_t>(current_block));
    rec_read(rt, messages.file, header.bytes.data());
    if (rt.dos.rec_failed || rec_eof(rt, messages.file)) break;
  }
  rec_close(rt, messages.file);
  conference_index.CloseAndDeleteIfEmpty();
  personal_index.CloseAndDeleteIfEmpty();
  // Comes last, once both index files are closed and the set holds every conference the walk met.
  delete_leftovers();
}

}  // namespace corvane
