// Small QWK files for the interop tests: a mail packet written from a description, and the
// messages of a QWK message file (MESSAGES.DAT or a reply packet BBSID.MSG) read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/qwk_message.h"

namespace corvane::interop {

struct QwkMessage {
  bool is_private = false;
  std::string number;
  std::string date;  // MM-DD-YY
  std::string time;  // HH:MM
  std::string to, from, subject;
  std::string reference;
  std::uint16_t conference = 0;
  std::vector<std::string> lines;  // the text, one entry per 0xE3-ended line
};

struct QwkMailPacket {
  std::string bbs_id;
  std::string bbs_name;
  std::string sysop;
  std::string user;
  std::vector<std::pair<std::uint16_t, std::string>> conferences;  // number, name
  std::vector<QwkMessage> messages;
};

// Writes CONTROL.DAT and MESSAGES.DAT of the packet into dir.
void WriteQwkMailFiles(const QwkMailPacket& packet, const std::filesystem::path& dir);

// The messages after the packet block, each text split at 0xE3 with the padding of the
// last block dropped. A file that ends inside a message gives what was complete.
std::vector<QwkMessage> ReadQwkMessages(const std::string& file_bytes);

}  // namespace corvane::interop
