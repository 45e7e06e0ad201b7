/*
 * Works out one reply's recipient, subject, netmail destination and text bounds without changing
 * the text; ApplyExtendedReply then fills the records and trims the text from the result.
 */
#include "modes/rep_bw/extended_reply.h"

namespace corvane {

ExtendedReply ReadExtendedReply(std::string_view text, const HeadersSection* section,
                                bool netmail_area) {
  ExtendedReply reply;
  const QwkeLines lines = ParseQwkeLines(text, "\n");
  reply.text_start = lines.length;
  // For a text of padding alone the search gives npos, and npos + 1 wraps to 0; the next line then
  // raises the end to text_start, so the caller's end minus start cannot underflow.
  reply.text_end = text.find_last_not_of(std::string_view(" \0", 2)) + 1;
  if (reply.text_end < reply.text_start) reply.text_end = reply.text_start;

  auto take = [&](std::string_view key, const std::optional<std::string>& qwke) -> std::string {
    if (section)
      if (std::optional<std::string_view> value = section->Value(key)) return std::string(*value);
    return qwke.value_or("");
  };
  reply.subject = take("Subject", lines.subject);
  reply.to = take("To", lines.to);
  if (!netmail_area) return reply;

  if (section)
    if (std::optional<std::string_view> address = section->Value("ToNetAddr"))
      reply.destination = ParseNetAddress(*address);
  const std::size_t at = reply.to.rfind('@');
  if (at != std::string::npos) {
    if (std::optional<NetAddress> address = ParseNetAddress(std::string_view(reply.to).substr(at + 1))) {
      // An address from ToNetAddr wins, but the name is still cut at the @.
      if (!reply.destination) reply.destination = address;
      reply.to.resize(at);
      while (!reply.to.empty() && reply.to.back() == ' ') reply.to.pop_back();
    }
  }
  return reply;
}

}  // namespace corvane
