// Realistic message texts from a seeded generator: words of an ordinary vocabulary, lines
// of 40 to 79 characters, long paragraphs without line ends, quotes, kludge lines, tear and
// origin lines, names and subjects (some longer than a QWK header holds).
#pragma once

#include <string>
#include <vector>

#include "packetgen/random.h"

namespace corvane::packetgen {

enum class MessageSize { kTypical, kSmall };

class TextMaker {
 public:
  explicit TextMaker(Random& random) : random_(random) {}

  std::string Word();
  // Words joined by blanks, between min_length and max_length characters long
  // (min_length must be at most max_length - 14), starting with a capital.
  std::string Line(int min_length, int max_length);
  // One paragraph without line ends: sentences of words, length characters or a little more.
  std::string LongParagraph(int length);
  // "First Last".
  std::string PersonName();
  // A subject of 8 to 25 characters, or of 26 to 71 when long.
  std::string Subject(bool long_subject);
  // A board name such as "Harbour Lights BBS".
  std::string BoardName();

  // Lines of a message body without line ends, about target_bytes long all told: a
  // greeting, sometimes a quote of quoted_name (none when empty), paragraphs of
  // 40-79-character lines and, when asked, some long paragraphs held on one line.
  std::vector<std::string> BodyLines(int target_bytes, const std::string& greeted_name,
                                     const std::string& quoted_name, bool long_paragraphs);

 private:
  Random& random_;
};

// The text length a message of this kind aims for.
int TargetTextBytes(Random& random, MessageSize size);

}  // namespace corvane::packetgen
