/*
 * Reads a .UPL record by record and turns its reply-to numbers into QWK references. Open checks
 * the header, counts the whole records after it and moves the stream to the first; Next then hands
 * them out until that count is used up. UplReplyToByName runs the same sequence itself, from Open
 * to Close.
 */
#include "modes/bw_rep/upl_file.h"

#include "run/text.h"

namespace corvane {

UplFile::Opened UplFile::Open(std::string_view path) {
  if (file_.Open(path, OpenMode::CallerInput()) != kDosOk) return Opened::kUnreadable;
  UplHeader header;
  std::size_t header_length = kUplHeaderSize;
  std::size_t record_length = kUplRecordSize;
  if (file_.Read(header.data(), header.size()) != header.size()) return Opened::kInvalidHeader;
  if (std::uint16_t stated = GetWord(header.data() + upl::kHeaderLength)) header_length = stated;
  if (std::uint16_t stated = GetWord(header.data() + upl::kRecordLength)) record_length = stated;
  // A record length below the minimum would make the unsigned subtraction that sizes rest_ wrap
  // around.
  if (header_length < kUplHeaderSize || record_length < kUplMinimumRecordSize)
    return Opened::kInvalidHeader;

  const std::int64_t size = file_.Size();
  const std::int64_t records_bytes =
      size > static_cast<std::int64_t>(header_length) ? size - static_cast<std::int64_t>(header_length) : 0;
  remaining_ = records_bytes / static_cast<std::int64_t>(record_length);
  rest_.resize(record_length - kUplMinimumRecordSize);
  file_.Seek(static_cast<std::int64_t>(header_length));
  // With a 256-byte header, 320-byte records and a size of 1000, 744 bytes give two whole records
  // and 104 over: kCutShort, with both records ready for Next.
  if (remaining_ > 0 && records_bytes % static_cast<std::int64_t>(record_length) != 0)
    return Opened::kCutShort;
  return Opened::kOk;
}

bool UplFile::Next(UplRecord& record) {
  if (remaining_ <= 0) return false;
  --remaining_;
  record = UplRecord{};
  file_.Read(record.bytes.data(), kUplMinimumRecordSize);
  // Moves past the tail of a longer record, so that the next call starts on a record boundary.
  if (!rest_.empty()) file_.Read(rest_.data(), rest_.size());
  return true;
}

void PutUplReference(QwkHeader& header, std::uint32_t reply_to) {
  std::string reference = NumberToText(reply_to);
  // 123456789 has nine digits and is left out, since a shortened number would name another
  // message.
  if (reply_to != 0 && reference.size() <= qwk::kReferenceWidth)
    header.SetText(qwk::kReference, qwk::kReferenceWidth, reference);
}

std::unordered_map<std::string, std::uint32_t> UplReplyToByName(Runtime& rt,
                                                                std::string_view path) {
  std::unordered_map<std::string, std::uint32_t> records;
  UplFile upl(rt);
  if (UplFile::Opened opened = upl.Open(path);
      opened != UplFile::Opened::kOk && opened != UplFile::Opened::kCutShort)
    return records;
  UplRecord record;
  while (upl.Next(record)) {
    if (record.Word(upl::kAttribute) & upl::kInactive) continue;
    std::string name = record.Text(upl::kFileName, upl::kFileNameWidth);
    UpperCase(name);
    records.try_emplace(std::move(name), static_cast<std::uint32_t>(record.Long(upl::kReplyTo)));
  }
  upl.Close();
  return records;
}

}  // namespace corvane
