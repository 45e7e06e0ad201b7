/*
 * Turns a .UPL file into messages of the reply packet, one for each record not marked inactive,
 * and returns how many there were. The header's stated lengths set where records start and how far
 * apart they lie, so files with longer headers or records than the structures here can still be
 * walked. The .INF areas are loaded once before the loop, because each reply looks up its
 * conference in them.
 */
#include <algorithm>
#include <vector>

#include "bw2rep/rep_packet.h"
#include "formats/inf_file.h"
#include "formats/reply_files.h"
#include "support/text.h"

namespace corvane {
namespace {

// The areas of the .INF copy, for the echo tags; none when it cannot be read.
std::vector<InfArea> ReadInfAreas(Runtime& rt, std::string_view path) {
  StreamFile inf(rt);
  if (inf.OpenForReading(path) != kDosOk) return {};
  // A negative size counts as empty; cast unchanged it would ask for an enormous buffer.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(inf.Size(), 0)));
  // Cut to what was really read, so the parser sees no zero bytes after a short read.
  bytes.resize(inf.Read(bytes.data(), bytes.size()));
  inf.Close();
  return ParseInfAreas(bytes);
}

}  // namespace

// Readers of the format's third level write only the .UPL: its header names its own length
// and the record length, and each active record carries the echo tag of its area.
std::int32_t ConvertUplRecords(RepPacket& rep) {
  Runtime& rt = rep.rt;
  StreamFile upl(rt);
  if (upl.Open(rep.UplPath()) != kDosOk)
    FailBlueWaveToRep(rep, "Unable to read BlueWave mail upload information file!");
  UplHeader header;
  std::size_t header_length = kUplHeaderSize;
  std::size_t record_length = kUplRecordSize;
  bool header_read = upl.Read(header.data(), header.size()) == header.size();
  if (header_read) {
    // A stated length of zero keeps the default set above.
    if (std::uint16_t stated = GetWord(header.data() + upl::kHeaderLength)) header_length = stated;
    if (std::uint16_t stated = GetWord(header.data() + upl::kRecordLength)) record_length = stated;
  }
  // The lower limit on the record length also keeps the subtraction that sizes the rest buffer
  // from wrapping round.
  if (!header_read || header_length < kUplHeaderSize || record_length < kUplMinimumRecordSize)
    FailBlueWaveToRep(rep, "Invalid BlueWave mail upload information file header!");

  std::int64_t size = upl.Size();
  // Whole records only: two and a half record lengths after the header give 2.
  std::int64_t count = size > static_cast<std::int64_t>(header_length)
                           ? (size - static_cast<std::int64_t>(header_length)) /
                                 static_cast<std::int64_t>(record_length)
                           : 0;
  std::vector<InfArea> areas = ReadInfAreas(rt, rep.locations.inf_copy_path);

  // Reading the header left the position after kUplHeaderSize bytes, which is too early when the
  // stated header is longer.
  upl.Seek(static_cast<std::int64_t>(header_length));
  UplRecord record;
  std::vector<std::uint8_t> rest(record_length - kUplMinimumRecordSize);
  std::int32_t active = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    // A fresh record keeps a short read from leaving fields of the previous reply in place.
    record = UplRecord{};
    upl.Read(record.bytes.data(), kUplMinimumRecordSize);
    // The tail is read only to reach the next record, and before the inactive test, whose continue
    // would otherwise leave the position inside this record.
    if (!rest.empty()) upl.Read(rest.data(), rest.size());
    std::uint16_t attribute = record.Word(upl::kAttribute);
    if (attribute & upl::kInactive) continue;

    rep.header = QwkHeader::Blank();
    PutReplyNames(rep.header, record.Field(upl::kFrom, upl::kNameWidth),
                  record.Field(upl::kTo, upl::kNameWidth),
                  record.Field(upl::kSubject, upl::kSubjectWidth));
    PutReplyDateTime(rep, record.Long(upl::kUnixTime));
    std::uint32_t reply_to = static_cast<std::uint32_t>(record.Long(upl::kReplyTo));
    std::string reference = NumberToText(reply_to);
    // A number too long for the field is left out, since a cut one would refer to another message.
    if (reply_to != 0 && reference.size() <= qwk::kReferenceWidth)
      rep.header.SetText(qwk::kReference, qwk::kReferenceWidth, reference);

    std::string file_name = record.Text(upl::kFileName, upl::kFileNameWidth);
    std::string echo_tag = record.Text(upl::kEchoTag, upl::kEchoTagWidth);
    // The echo tag decides; the number in the file name serves only when the tag gives no
    // conference.
    std::uint16_t conference =
        ConferenceOfEchoTag(areas, echo_tag).value_or(DigitsToWord(NameOf(file_name)));
    AppendRepMessage(rep, file_name, conference, (attribute & upl::kPrivate) != 0,
                     ReplyLineEnds::kAny);
    ++active;
  }
  upl.Close();
  return active;
}

}  // namespace corvane
