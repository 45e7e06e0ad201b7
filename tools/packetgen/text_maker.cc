/*
 * Builds pseudo-random message texts from small fixed vocabularies, with every choice drawn from
 * the one Random that the caller passes in. Words are joined into lines, paragraphs and subjects
 * under length limits, and BodyLines assembles those into a message while keeping a running byte
 * count against its target. TextMaker holds only a reference to the generator, so that object must
 * outlive it. Adding, removing or reordering a draw shifts everything generated after it for the
 * same seed.
 */
#include "packetgen/text_maker.h"

#include <span>
#include <string_view>

namespace corvane::packetgen {

namespace {

// Words of at most 13 characters, so a line below 40 always has room for one more.
constexpr std::string_view kWords[] = {
    "the",      "of",        "and",      "to",       "in",        "is",       "that",
    "it",       "was",       "for",      "on",       "are",       "with",     "as",
    "this",     "be",        "at",       "have",     "from",      "or",       "had",
    "by",       "but",       "not",      "what",     "all",       "were",     "when",
    "we",       "there",     "can",      "an",       "your",      "which",    "their",
    "said",     "if",        "do",       "will",     "each",      "about",    "how",
    "up",       "out",       "them",     "then",     "she",       "many",     "some",
    "so",       "these",     "would",    "other",    "into",      "has",      "more",
    "her",      "two",       "like",     "him",      "see",       "time",     "could",
    "no",       "make",      "than",     "first",    "been",      "its",      "who",
    "now",      "people",    "my",       "made",     "over",      "did",      "down",
    "only",     "way",       "find",     "use",      "may",       "water",    "long",
    "little",   "very",      "after",    "words",    "called",    "just",     "where",
    "most",     "know",      "modem",    "board",    "message",   "reply",    "sysop",
    "echo",     "netmail",   "download", "upload",   "archive",   "packet",   "door",
    "baud",     "callers",   "node",     "network",  "software",  "printer",  "keyboard",
    "monitor",  "drive",     "floppy",   "memory",   "config",    "batch",    "directory",
    "weekend",  "tonight",   "tomorrow", "yesterday","question",  "answer",   "problem",
    "thanks",   "everyone",  "somebody", "probably", "actually",  "anyway",   "although",
    "remember", "interesting","different","important","available","connection","terminal",
    "settings", "compatible","offline",  "reader",   "mailer",    "program",  "version",
    "update",   "manual",    "weather",  "garden",   "fishing",   "holiday",  "kitchen",
    "bicycle",  "library",   "computer", "hardware", "caf\x82",  "na\x8bve",   "M\x81nchen",
    "K\x94ln",
};

constexpr std::string_view kFirstNames[] = {
    "Alice",  "Bob",     "Carol",  "David",  "Edith",   "Frank",  "Grace",  "Henry",
    "Irene",  "Jack",    "Karen",  "Louis",  "Maria",   "Nigel",  "Olive",  "Peter",
    "Quincy", "Rachel",  "Samuel", "Teresa", "Ursula",  "Victor", "Wendy",  "Xavier",
    "Yvonne", "Zachary", "Agnes",  "Bernard","Cecilia", "Dennis", "Eleanor","Felix",
    "Gordon", "Harriet", "Ivan",   "Judith", "Kenneth", "Lorna",  "Martin", "Nora",
};

constexpr std::string_view kLastNames[] = {
    "Adams",    "Baker",   "Clarke",  "Dawson",  "Ellis",    "Fletcher", "Gardner", "Hughes",
    "Ingram",   "Jenkins", "Keller",  "Lambert", "Morrison", "Norton",   "Osborne", "Parker",
    "Quinn",    "Reynolds","Sullivan","Turner",  "Underwood","Vaughan",  "Walsh",   "Young",
    "Abernathy","Blackwood","Carmichael","Donnelly","Eastwood","Fairbanks","Galloway","Hargreaves",
    "Iverson",  "Jefferies","Kowalski","Lindqvist","McAllister","Nakamura","Ortega", "Pemberton",
};

constexpr std::string_view kBoardWords[] = {
    "Harbour", "Lights", "Northern", "Gateway", "Midnight", "Express",
    "Crossroads", "Valley", "Lighthouse", "Station", "Silver", "Circuit",
};

// Changes only an ASCII a-z first letter. An empty word, a capital or a high byte comes back as it
// was, whether char is signed or not.
std::string Capitalised(std::string_view word) {
  std::string s(word);
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

}  // namespace

std::string TextMaker::Word() {
  return std::string(random_.Pick(std::span<const std::string_view>(kWords)));
}

// Joins words until a randomly drawn target length is reached, which varies the line ends. The
// result may pass the target but not max_length: for Line(40, 79) with target 78, a line of 72
// offered "important" would reach 72 + 1 + 9 = 82, so it is returned at 72.
std::string TextMaker::Line(int min_length, int max_length) {
  const int target = random_.Between(min_length, max_length);
  std::string line = Capitalised(random_.Pick(std::span<const std::string_view>(kWords)));
  while (static_cast<int>(line.size()) < target) {
    std::string word = line.back() == '.' ? Capitalised(Word()) : Word();
    // The mark is added before the length test so that it counts towards max_length. This makes
    // the longest piece 14 characters, which is where the 14 in the precondition comes from.
    if (random_.Percent(8)) word += random_.Percent(60) ? "." : ",";
    if (static_cast<int>(line.size() + 1 + word.size()) > max_length) {
      // A line still below min_length draws another word instead of ending short. With the
      // required gap of 14 there is room for any word: 39 + 1 + 14 = 54 fits a limit of 72. With a
      // narrower gap this could loop forever.
      if (static_cast<int>(line.size()) >= min_length) break;
      continue;
    }
    line += ' ';
    line += word;
  }
  return line;
}

std::string TextMaker::LongParagraph(int length) {
  std::string text;
  // True when the next word opens a sentence, which also means the text so far needs no closing
  // full stop. A length of zero or less skips the loop and returns an empty string.
  bool sentence_start = true;
  while (static_cast<int>(text.size()) < length) {
    if (!text.empty()) text += ' ';
    std::string word = Word();
    text += sentence_start ? Capitalised(word) : word;
    sentence_start = random_.Percent(12);
    if (sentence_start) text += random_.Percent(85) ? "." : "?";
    else if (random_.Percent(6)) text += ",";
    else if (random_.Percent(2)) text += " -";
  }
  if (!sentence_start) text += '.';
  return text;
}

// Puts exactly one blank between the names, which BodyLines relies on to find the first name and
// the initials. The longest result is 7 + 1 + 10 = 18 characters.
std::string TextMaker::PersonName() {
  std::string name(random_.Pick(std::span<const std::string_view>(kFirstNames)));
  name += ' ';
  name += random_.Pick(std::span<const std::string_view>(kLastNames));
  return name;
}

std::string TextMaker::Subject(bool long_subject) {
  const int min_length = long_subject ? 26 : 8;
  const int max_length = long_subject ? 71 : 25;
  // The prefix counts towards both length limits, so a reply subject has four characters fewer for
  // its words.
  std::string subject = random_.Percent(30) ? "Re: " : "";
  subject += Capitalised(Word());
  while (true) {
    std::string word = Word();
    if (static_cast<int>(subject.size() + 1 + word.size()) > max_length) {
      if (static_cast<int>(subject.size()) >= min_length) break;
      continue;
    }
    subject += ' ';
    subject += word;
    // Once the minimum is reached, each added word has a 30 percent chance of being the last, so
    // long subjects seldom get near 71.
    if (static_cast<int>(subject.size()) >= min_length && random_.Percent(30)) break;
  }
  return subject;
}

// The two picks are independent, so the same word can come up twice.
std::string TextMaker::BoardName() {
  std::string name(random_.Pick(std::span<const std::string_view>(kBoardWords)));
  name += ' ';
  name += random_.Pick(std::span<const std::string_view>(kBoardWords));
  name += " BBS";
  return name;
}

std::vector<std::string> TextMaker::BodyLines(int target_bytes, const std::string& greeted_name,
                                              const std::string& quoted_name,
                                              bool long_paragraphs) {
  std::vector<std::string> lines;
  int bytes = 0;
  auto add = [&](std::string line) {
    // Counts two bytes for the line end, which is not stored in the string. "Hello Alice,"
    // therefore counts 14, and the blank line after it 2.
    bytes += static_cast<int>(line.size()) + 2;
    lines.push_back(std::move(line));
  };
  // When the name has no blank, find gives npos and substr keeps the whole name.
  add("Hello " + greeted_name.substr(0, greeted_name.find(' ')) + ",");
  add("");
  // An empty quoted_name short-circuits the test, so no draw is made and the later text differs
  // from that of a call with a name.
  if (!quoted_name.empty() && random_.Percent(40)) {
    std::string initials;
    initials += quoted_name[0];
    std::size_t blank = quoted_name.find(' ');
    if (blank != std::string::npos && blank + 1 < quoted_name.size()) initials += quoted_name[blank + 1];
    const int quoted = random_.Between(1, 4);
    // For "Carol Dawson" the prefix is " CD> ", five characters, so a quoted line is at most 77
    // long and stays within the 79 of ordinary lines.
    for (int i = 0; i < quoted && bytes < target_bytes; ++i) add(" " + initials + "> " + Line(40, 72));
    add("");
  }
  // The target is tested before each addition, so the last one may overshoot it, by more than a
  // thousand bytes if it is a long paragraph. A target already met by the greeting leaves just the
  // greeting, once trailing blank lines are dropped.
  while (bytes < target_bytes) {
    if (long_paragraphs && random_.Percent(25)) {
      add(LongParagraph(random_.Between(200, 1200)));
    } else {
      const int count = random_.Between(2, 8);
      for (int i = 0; i < count && bytes < target_bytes; ++i) add(Line(40, 79));
    }
    add("");
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Any size other than kSmall gets the typical range. The result is meant as target_bytes for
// BodyLines, and each call uses up a draw.
int TargetTextBytes(Random& random, MessageSize size) {
  return size == MessageSize::kSmall ? random.Between(150, 300) : random.Between(900, 2800);
}

}  // namespace corvane::packetgen
