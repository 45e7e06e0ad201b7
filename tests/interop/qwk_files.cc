/*
 * Builds the CONTROL.DAT and MESSAGES.DAT of a QWK packet from a description, and parses a message
 * file back into the same kind of records. Both directions work in units of kQwkBlockSize: a
 * leading block that holds no message, then for each message a header block followed by its text
 * blocks. The block count in a header carries the reader to the next message, so both sides must
 * agree that it includes the header itself.
 */
#include "interop/qwk_files.h"

#include "formats/control_dat.h"
#include "testing/whole_file.h"

#include <algorithm>


namespace corvane::interop {

using testing::WriteWholeFile;

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Readers write the numbers of a header left- or right-aligned.
std::string NumberText(std::string text) {
  text = Trimmed(text);
  // For an empty or all-blank field find_first_not_of gives npos, on which substr would throw; min
  // turns it into the text's size, so the result is empty.
  return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

}  // namespace

void WriteQwkMailFiles(const QwkMailPacket& packet, const std::filesystem::path& dir) {
  ControlDat control_dat{.bbs_name = packet.bbs_name, .sysop_name = packet.sysop, .bbs_id = packet.bbs_id,
                         .user_name = packet.user, .conferences = {}, .reader_files = {"", "", ""}};
  for (const auto& [number, name] : packet.conferences) control_dat.conferences.push_back({number, name});
  const std::string control = BuildControlDat(control_dat, "01-02-2001,03:04:05",
                                              static_cast<std::int64_t>(packet.messages.size()));
  WriteWholeFile(dir / "CONTROL.DAT", control);

  std::string messages(kQwkBlockSize, ' ');
  // The text is exactly 16 characters, so the block keeps its size and the first header starts on
  // a block boundary.
  messages.replace(0, 16, "Produced by test");
  std::uint16_t logical = 0;
  for (const QwkMessage& message : packet.messages) {
    std::string text;
    for (const std::string& text_line : message.lines) text += text_line + '\xE3';
    // A message without lines still gets one line end and so one text block; it reads back as a
    // single empty line, not as none.
    if (text.empty()) text += '\xE3';
    while (text.size() % kQwkBlockSize != 0) text += ' ';
    QwkHeader header = QwkHeader::Blank();
    header.bytes[qwk::kStatus] = message.is_private ? '*' : ' ';
    header.SetText(qwk::kNumber, qwk::kNumberWidth, message.number);
    header.SetText(qwk::kDate, qwk::kDateWidth, message.date);
    header.SetText(qwk::kTime, qwk::kTimeWidth, message.time);
    header.SetText(qwk::kTo, qwk::kNameWidth, message.to);
    header.SetText(qwk::kFrom, qwk::kNameWidth, message.from);
    header.SetText(qwk::kSubject, qwk::kNameWidth, message.subject);
    header.SetText(qwk::kReference, qwk::kReferenceWidth, message.reference);
    // Text padded to two blocks gives 3 here, as the header block counts too.
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, std::to_string(text.size() / kQwkBlockSize + 1));
    header.bytes[qwk::kActive] = kQwkActive;
    header.SetWord(qwk::kConference, message.conference);
    header.SetWord(qwk::kLogicalNumber, ++logical);
    header.bytes[qwk::kNetTag] = 0;
    messages.append(reinterpret_cast<const char*>(header.bytes.data()), kQwkBlockSize);
    messages += text;
  }
  WriteWholeFile(dir / "MESSAGES.DAT", messages);
}

std::vector<QwkMessage> ReadQwkMessages(const std::string& file_bytes) {
  std::vector<QwkMessage> messages;
  std::size_t offset = kQwkBlockSize;
  while (offset + kQwkBlockSize <= file_bytes.size()) {
    QwkHeader header;
    for (std::size_t i = 0; i < kQwkBlockSize; ++i)
      header.bytes[i] = static_cast<std::uint8_t>(file_bytes[offset + i]);
    std::int32_t blocks = header.Blocks();
    // A count of 0 would make blocks - 1 negative, and the cast below would turn that into a huge
    // size.
    if (blocks < 1) break;
    std::size_t text_size = static_cast<std::size_t>(blocks - 1) * kQwkBlockSize;
    // A message whose text is cut short is dropped whole; those before it are kept.
    if (offset + kQwkBlockSize + text_size > file_bytes.size()) break;
    QwkMessage message;
    message.is_private = header.bytes[qwk::kStatus] == '*' || header.bytes[qwk::kStatus] == '+';
    message.number = NumberText(header.Text(qwk::kNumber, qwk::kNumberWidth));
    message.date = header.Text(qwk::kDate, qwk::kDateWidth);
    message.time = header.Text(qwk::kTime, qwk::kTimeWidth);
    message.to = Trimmed(header.Text(qwk::kTo, qwk::kNameWidth));
    message.from = Trimmed(header.Text(qwk::kFrom, qwk::kNameWidth));
    message.subject = Trimmed(header.Text(qwk::kSubject, qwk::kNameWidth));
    message.reference = NumberText(header.Text(qwk::kReference, qwk::kReferenceWidth));
    message.conference = header.Word(qwk::kConference);
    std::string text = file_bytes.substr(offset + kQwkBlockSize, text_size);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\xE3', start);
      // A last line without 0xE3 is still taken, and start then passes the end. Text that ends in
      // 0xE3 gives no extra empty line, since start lands on text.size().
      if (end == std::string::npos) end = text.size();
      message.lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    messages.push_back(std::move(message));
    offset += kQwkBlockSize + text_size;
  }
  return messages;
}

}  // namespace corvane::interop
