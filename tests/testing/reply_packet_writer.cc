/*
 * Builds the reply files as byte strings in memory; only the two functions that take a TestDir
 * store anything. Each QWK header, and each Blue Wave header or record, starts at full size filled
 * with blanks (QWK) or zeros (Blue Wave), and the Put helpers overwrite fields at fixed offsets,
 * so bytes no call touches keep the fill. InfFile instead fills a BlueWavePacket and lets it
 * produce the bytes.
 */
#include "testing/reply_packet_writer.h"

#include <algorithm>

namespace corvane::testing {
namespace {

constexpr std::size_t kBlock = 128;

// Replaces as many bytes as it writes, so the record keeps its length as long as the field lies
// inside it. Longer text is cut at width and shorter text leaves the fill behind it: "ALL" in a
// 25-byte field leaves 22 blanks.
void Put(std::string& bytes, std::size_t offset, std::string_view text, std::size_t width) {
  bytes.replace(offset, std::min(width, text.size()), text.substr(0, width));
}

// Low byte first: 320 (0x0140) is stored as 0x40, 0x01.
void PutWord(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void PutLong(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string PaddedText(std::string text) {
  // Rounds up to whole blocks: 6 bytes become 128, 128 stay 128, 129 become 256. Empty text stays
  // empty and takes no block.
  text.resize((text.size() + kBlock - 1) / kBlock * kBlock, ' ');
  return text;
}

// The fields both reply files share; the .UPL's start at the same offsets.
void PutNames(std::string& record, const BlueWaveReply& reply) {
  Put(record, 0, reply.from, 36);
  Put(record, 36, reply.to, 36);
  Put(record, 72, reply.subject, 72);
}

std::string UplHeaderBytes(std::uint16_t header_length, std::uint16_t record_length,
                           std::size_t alias_at, std::string_view program) {
  // At least 256 bytes even for a smaller stated length, so that all the writes below fit (the
  // alias at 160 ends at 203); UplFile cuts the result to size.
  std::string header(std::max<std::size_t>(header_length, 256), '\0');
  Put(header, 0, "Writer", 10);
  Put(header, 32, program, 80);
  PutWord(header, 112, header_length);
  PutWord(header, 114, record_length);
  Put(header, 116, "JOHN SMITH", 43);
  Put(header, alias_at, "Johnny", 43);
  return header;
}

}  // namespace

std::string QwkText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\xE3";
  return text;
}

std::string QwkReplyHeader(const QwkReply& reply, std::size_t text_blocks) {
  std::string header(kBlock, ' ');
  header[0] = reply.status;
  // The conference appears twice, as text here and in binary at 123; number and conference_field
  // override one each, so a test can make them disagree.
  Put(header, 1, reply.number.value_or(std::to_string(reply.conference)), 7);
  Put(header, 8, reply.date, 8);
  Put(header, 16, reply.time, 5);
  Put(header, 21, reply.to, 25);
  Put(header, 46, reply.from, 25);
  Put(header, 71, reply.subject, 25);
  Put(header, 108, reply.reference, 8);
  // The count includes the header block: "Hello\xE3" pads to one text block, so the field reads
  // "2".
  Put(header, 116, reply.blocks.value_or(std::to_string(text_blocks + 1)), 6);
  header[122] = static_cast<char>(0xE1);
  PutWord(header, 123, reply.conference_field.value_or(reply.conference));
  PutWord(header, 125, 0);
  header[127] = ' ';
  return header;
}

std::string QwkReplyPacket(std::string_view bbs_id, const std::vector<QwkReply>& replies) {
  std::string packet(kBlock, ' ');
  Put(packet, 0, bbs_id, kBlock);
  for (const QwkReply& reply : replies) {
    std::string text = PaddedText(reply.text);
    packet += QwkReplyHeader(reply, text.size() / kBlock) + text;
  }
  return packet;
}

std::string UpiFile(const std::vector<BlueWaveReply>& replies) {
  std::string upi(55, '\0');
  Put(upi, 0, "Writer", 9);
  for (const BlueWaveReply& reply : replies) {
    std::string record(184, '\0');
    PutNames(record, reply);
    PutLong(record, 144, static_cast<std::uint32_t>(reply.unix_time));
    // The name ends at 160 and the area starts at 161, so a name of the full 12 characters is
    // still followed by a zero byte. The .UPL record leaves the same gap at 176.
    Put(record, 148, reply.file_name, 12);
    Put(record, 161, reply.area, 20);
    PutWord(record, 182, reply.reply_flags);
    upi += record;
  }
  return upi;
}

std::string UplFile(const std::vector<BlueWaveReply>& replies, std::uint16_t header_length,
                    std::uint16_t record_length, std::size_t alias_at) {
  // A stated length of 0 stands for the usual 256 and 320.
  std::size_t header_size = header_length ? header_length : 256;
  std::size_t record_size = record_length ? record_length : 320;
  // The lengths go in as passed: a 0 is stated as 0, though the file is laid out with 256 and 320.
  std::string upl = UplHeaderBytes(header_length, record_length, alias_at, "Test reply writer");
  upl.resize(header_size, '\0');
  for (const BlueWaveReply& reply : replies) {
    // Built with room for every field, the last ending at 197, then cut to record_size below. A
    // record length of 100 thus keeps from, to and the first 28 bytes of the subject.
    std::string record(std::max<std::size_t>(record_size, 220), '\0');
    PutNames(record, reply);
    PutWord(record, 152, reply.attribute);
    PutLong(record, 156, static_cast<std::uint32_t>(reply.unix_time));
    PutLong(record, 160, reply.reply_to);
    Put(record, 164, reply.file_name, 12);
    Put(record, 177, reply.area, 20);
    record.resize(record_size);
    upl += record;
  }
  return upl;
}

void WriteUpiReplySet(const TestDir& dir, std::string_view bbs_id,
                      const std::vector<BlueWaveReply>& replies) {
  dir.Write(std::string(bbs_id) + ".UPI", UpiFile(replies));
  dir.Write(std::string(bbs_id) + ".UPL", UplFile(replies));
  for (const BlueWaveReply& reply : replies) dir.Write(reply.file_name, reply.text);
}

std::vector<BlueWaveReply> Level3Replies(std::vector<BlueWaveReply> replies,
                                         const std::vector<std::vector<std::string>>& lines) {
  for (std::size_t k = 0; k < replies.size(); ++k) {
    std::string number = std::to_string(k);
    // Pads the index to five digits: k = 12 gives "00012.MSG".
    replies[k].file_name = std::string(5 - number.size(), '0') + number + ".MSG";
    replies[k].text.clear();
    // lines needs an entry for every reply, as at() throws on a shorter list; surplus entries are
    // ignored.
    for (const std::string& line : lines.at(k)) replies[k].text += line + "\r\n";
    replies[k].text += " \r\n";
  }
  return replies;
}

void WriteUplOnlyReplySet(const TestDir& dir, std::string_view bbs_id,
                          const std::vector<BlueWaveReply>& replies) {
  // Only the alias offset, 159, differs from UplFile's defaults.
  dir.Write(std::string(bbs_id) + ".UPL", UplFile(replies, 256, 320, 159));
  for (const BlueWaveReply& reply : replies) dir.Write(reply.file_name, reply.text);
}

std::string InfFile(std::string login_name, std::string alias_name,
                    const std::vector<std::pair<std::string, std::string>>& areas,
                    DeclaredLengths lengths) {
  BlueWavePacket board;
  board.lengths = lengths;
  board.login_name = std::move(login_name);
  board.alias_name = std::move(alias_name);
  for (const auto& [number, echo_tag] : areas) {
    // Fields not set here keep the defaults of a new area.
    board.areas.emplace_back();
    board.areas.back().number = number;
    board.areas.back().echo_tag = echo_tag;
  }
  std::vector<std::uint8_t> bytes = board.InfBytes();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace corvane::testing
