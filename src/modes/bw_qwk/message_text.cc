#include "modes/bw_qwk/message_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/character_sets.h"
#include "formats/qwk_message.h"

namespace corvane {

namespace {

// Character classes. Ordinary and break characters are moved in runs; only the others
// need a decision of their own. A reflow that learns the text's facts also stops at bytes
// beyond ASCII (kHigh), which are otherwise ordinary.
enum CharClass : std::uint8_t { kOrdinary = 0, kBreak = 1, kSkip = 2, kLineEnd = 3, kHigh = 4 };

enum class Scan { kPortable, kSse2 };
enum class Learn { kNo, kFacts };

// Blank, hyphen and full stop: a full line is broken after the last of them.
constexpr std::array<std::uint8_t, 3> kBreakBytes = {0x20, 0x2D, 0x2E};

// In UTF-8 text 0x8D and 0xE3 are parts of characters, not line ends.
constexpr std::array<std::uint8_t, 256> MakeClassTable(TextDialect dialect, Learn learn) {
  std::array<std::uint8_t, 256> table{};
  if (learn == Learn::kFacts)
    for (std::size_t byte = 0x80; byte < 0x100; ++byte) table[byte] = kHigh;
  for (std::uint8_t byte : kBreakBytes) table[byte] = kBreak;
  table[0x01] = table[0x0A] = kSkip;
  table[0x0D] = kLineEnd;
  if (dialect != TextDialect::kUtf8) table[0x8D] = kLineEnd;
  return table;
}
template <TextDialect kDialect, Learn kLearn = Learn::kNo>
constexpr std::array<std::uint8_t, 256> kClass = MakeClassTable(kDialect, kLearn);

constexpr std::array<bool, 256> MakeTrimTable(TextDialect dialect) {
  std::array<bool, 256> table{};
  table[0x0A] = table[0x0D] = table[0x20] = true;
  if (dialect != TextDialect::kUtf8) table[0x8D] = table[kQwkLineEnd] = true;
  return table;
}
template <TextDialect kDialect>
constexpr std::array<bool, 256> kTrim = MakeTrimTable(kDialect);

template <TextDialect kDialect>
constexpr std::uint8_t kLineEndOf = kDialect == TextDialect::kUtf8 ? 0x0A : kQwkLineEnd;

// Marks (in the high bit of its byte) every byte of w that may need a decision of its
// own: those below 0x0E (0x01, LF and CR among them) and 0x8D. The lowest mark is exact;
// marks above a true one may be false, which the byte-wise test then sorts out.
inline std::uint64_t SpecialMarks(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::uint64_t below = (w - kOnes * 0x0E) & ~w & kHighs;
  std::uint64_t x = w ^ (kOnes * 0x8D);
  std::uint64_t equal = (x - kOnes) & ~x & kHighs;
  return below | equal;
}

// Index in memory order of the first marked byte.
inline std::size_t FirstMarkedByte(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  else
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

// Copies the ordinary and break characters at p (at most limit) to `to` and returns their
// number: 16 bytes at a time with SSE2, else eight at a time, then one by one up to the next
// byte that needs a decision. Stores stay within limit; bytes past a mark are rewritten.
template <Scan kScan, TextDialect kDialect, Learn kLearn>
inline std::size_t CopyOrdinaryRun(const std::uint8_t* p, std::uint8_t* to, std::size_t limit) {
  constexpr const std::array<std::uint8_t, 256>& kClass = corvane::kClass<kDialect, kLearn>;
  std::size_t run = 0;
#if defined(__SSE2__)
  if constexpr (kScan == Scan::kSse2) {
    const __m128i below = _mm_set1_epi8(0x0D);
    const __m128i high_cr = _mm_set1_epi8(static_cast<char>(0x8D));
    for (; run + 16 <= limit; run += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + run), v);
      // Bytes of 0x0D or less (unsigned), and 0x8D.
      __m128i special = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v),
                                     _mm_cmpeq_epi8(v, high_cr));
      if constexpr (kLearn == Learn::kFacts) special = _mm_or_si128(special, v);  // beyond ASCII
      if (int mask = _mm_movemask_epi8(special)) {
        run += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        // The lowest mark may be a byte below 0x0E that is still ordinary (a tab).
        for (; run < limit && kClass[p[run]] <= kBreak; ++run) to[run] = p[run];
        return run;
      }
    }
  }
#endif
  for (std::uint64_t w; run + 8 <= limit; run += 8) {
    std::memcpy(&w, p + run, 8);
    std::memcpy(to + run, &w, 8);
    std::uint64_t marks = SpecialMarks(w);
    if constexpr (kLearn == Learn::kFacts) marks |= w & 0x8080808080808080ull;
    if (marks != 0) {
      run += FirstMarkedByte(marks);
      break;
    }
  }
  for (; run < limit && kClass[p[run]] <= kBreak; ++run) to[run] = p[run];
  return run;
}

constexpr std::string_view kSubjectTag = "\xFF@SUBJECT:";

// The line being assembled is the tail of the output from line_start on, so characters
// are copied once and a break only moves the few characters after it.
// With kLearn, the text's facts are found on the way: the runs also stop at every byte
// beyond ASCII, and each 0x01 and each such byte is looked at once (Learn).
template <Scan kScan, TextDialect kDialect, Learn kLearn = Learn::kNo>
class Reflow {
  static constexpr const std::array<std::uint8_t, 256>& kClass = corvane::kClass<kDialect, kLearn>;
  static constexpr std::uint8_t kLineEndByte = kLineEndOf<kDialect>;

 public:
  explicit Reflow(std::uint8_t* out, TextFacts* facts = nullptr) : out_(out), facts_(facts) {}

  // Lines made before the text (QWKE lines), as they are.
  void Prefix(std::string_view bytes) {
    Append(bytes);
    line_start_ = length_;
  }

  void LongSubjectLine(std::string_view subject) {
    Append(kSubjectTag);
    Append(subject);
    if (subject.size() < kLongSubjectPadding) {
      std::memset(out_ + length_, ' ', kLongSubjectPadding - subject.size());
      length_ += kLongSubjectPadding - subject.size();
    }
    out_[length_++] = 'N';
    EndLine();
  }

  void Text(const std::uint8_t* p, const std::uint8_t* end) {
    text_begin_ = p;
    text_end_ = end;
    while (p < end) {
      std::size_t room = kLineWidth - (length_ - line_start_);
      std::size_t limit = std::min<std::size_t>(room, end - p);
      // Ordinary and break characters go over eight at a time, then one by one up to the
      // next byte that needs a decision or the end of the line's room.
      std::size_t run = CopyOrdinaryRun<kScan, kDialect, kLearn>(p, out_ + length_, limit);
      if (run > 0) {
        length_ += run;
        p += run;
        AfterCharacters();
        // Mostly a run ends at a line end: decide it now rather than scan again from it.
        if (p == end || kClass[*p] <= kBreak) continue;
      }
      std::uint8_t c = *p++;
      if constexpr (kLearn == Learn::kFacts) LearnAt(p - 1);
      if (kDialect != TextDialect::kClassic && c == 0x01 && length_ == line_start_ &&
          !full_line_ended_) {
        p = ControlLine(p - 1, end);
      } else if (kClass[c] == kSkip) {
        if (p < end) continue;  // dropped unless it is the last byte
        out_[length_++] = c;
        AfterCharacters();
      } else if (kClass[c] == kHigh) {
        out_[length_++] = c;
        AfterCharacters();
      } else if (full_line_ended_) {
        full_line_ended_ = false;  // the line end of a line already ended at 80
      } else {
        EndLine();
        // The LF of a CR LF (or 0x8D LF), when more follows.
        if (end - p > 1 && *p == 0x0A) {
          if constexpr (kLearn == Learn::kFacts) {
            if (open_line_) CloseControlLine(p);
          }
          ++p;
        }
      }
    }
    if constexpr (kLearn == Learn::kFacts) {
      if (open_line_) CloseControlLine(end);
    }
  }

  std::size_t Finish() {
    EndLine();
    return length_;
  }

 private:
  void Append(std::string_view bytes) {
    std::memcpy(out_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
  }

  void EndLine() {
    out_[length_++] = kLineEndByte;
    line_start_ = length_;
  }

  // A control line (0x01 first) goes whole, never broken, so a reader still knows it as
  // one and hides it; it ends where a line does. Returns where the text goes on.
  const std::uint8_t* ControlLine(const std::uint8_t* p, const std::uint8_t* end) {
    out_[length_++] = *p;  // the 0x01
    const std::uint8_t* stop = p + 1;
    for (;;) {
      const std::size_t run = CopyOrdinaryRun<kScan, kDialect, kLearn>(
          stop, out_ + length_, static_cast<std::size_t>(end - stop));
      length_ += run;
      stop += run;
      if (stop == end) return stop;
      if constexpr (kLearn == Learn::kFacts) LearnAt(stop);
      if (kClass[*stop] == kLineEnd || *stop == 0x0A) break;
      out_[length_++] = *stop++;  // a 0x01, or a byte beyond ASCII that was learnt
    }
    EndLine();
    if (*stop == 0x0D && end - stop > 2 && stop[1] == 0x0A) ++stop;
    return stop + 1;
  }

  // Where a line of 80 bytes without a break may end in UTF-8: before a character whose
  // bytes run past it.
  std::size_t Utf8LineEnd() const {
    for (std::size_t k = 1; k <= 3; ++k) {
      const std::uint8_t b = out_[line_start_ + kLineWidth - k];
      if (b < 0x80) break;
      if (b >= 0xC0) {
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return length > k ? kLineWidth - k : kLineWidth;
      }
    }
    return kLineWidth;
  }

  // q is a byte of the text that ended a run (so any 0x01, CR or byte beyond ASCII, and LF
  // but one after a CR), met for the first time. A control line is one that starts with
  // 0x01; it ends at the next CR or LF.
  void LearnAt(const std::uint8_t* q) {
    const std::uint8_t c = *q;
    if (c == 0x0D || c == 0x0A) {
      if (open_line_) CloseControlLine(q);
    } else if (c == 0x01) {
      if (q == text_begin_ || q[-1] == 0x0D || q[-1] == 0x0A) open_line_ = q + 1;
    } else if (c >= 0x80) {
      LearnBeyondAscii(q);
    }
  }

  // Out of line: it is rare, and the loop that calls LearnAt stays small.
  [[gnu::noinline]] void LearnBeyondAscii(const std::uint8_t* q) {
    if (q < checked_end_) return;  // a later byte of a character already checked
    facts_->beyond_ascii = true;
    if (*q == kQwkLineEnd) ++facts_->line_end_bytes;
    if (!facts_->valid_utf8) return;
    const std::size_t length = Utf8SequenceLength(
        std::string_view(reinterpret_cast<const char*>(q), static_cast<std::size_t>(text_end_ - q)));
    if (length == 0) facts_->valid_utf8 = false;
    checked_end_ = q + length;
  }

  void CloseControlLine(const std::uint8_t* end) {
    facts_->control_lines.emplace_back(reinterpret_cast<const char*>(open_line_),
                                       static_cast<std::size_t>(end - open_line_));
    open_line_ = nullptr;
  }

  void AfterCharacters() {
    full_line_ended_ = false;
    if (length_ - line_start_ >= kLineWidth) BreakLine();
  }

  // The line holds 80 characters: end it after its last break character, or after the
  // 80th when it has none.
  void BreakLine() {
    std::size_t last_break = 0;  // 1-based within the line
    std::size_t i = length_;
#if defined(__SSE2__)
    if constexpr (kScan == Scan::kSse2) {
      // Words are mostly shorter than 16: the line's last 16 bytes hold its last break.
      static_assert(kLineWidth >= 16);
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out_ + length_ - 16));
      auto is = [&v](std::uint8_t byte) {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
      };
      const __m128i breaks = _mm_or_si128(
          is(kBreakBytes[0]), _mm_or_si128(is(kBreakBytes[1]), is(kBreakBytes[2])));
      if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(breaks)); mask != 0) {
        i = 0;  // found: no byte-wise scan
        last_break = length_ - 16 + (31 - static_cast<std::size_t>(std::countl_zero(mask))) + 1 -
                     line_start_;
      } else {
        i = length_ - 16;
      }
    }
#endif
    for (; i > line_start_; --i) {
      if (kClass[out_[i - 1]] == kBreak) {
        last_break = i - line_start_;
        break;
      }
    }
    if constexpr (kDialect == TextDialect::kUtf8) {
      if (last_break == 0) last_break = Utf8LineEnd();
    }
    if (last_break == 0 || last_break == kLineWidth) {
      EndLine();
      full_line_ended_ = true;
      return;
    }
    std::uint8_t* split = out_ + line_start_ + last_break;
    std::memmove(split + 1, split, kLineWidth - last_break);
    *split = kLineEndByte;
    ++length_;
    line_start_ += last_break + 1;
  }

  std::uint8_t* out_;
  std::size_t length_ = 0;
  std::size_t line_start_ = 0;
  bool full_line_ended_ = false;
  TextFacts* facts_;
  const std::uint8_t* text_begin_ = nullptr;
  const std::uint8_t* text_end_ = nullptr;
  const std::uint8_t* checked_end_ = nullptr;  // past the last UTF-8 character checked
  const std::uint8_t* open_line_ = nullptr;    // of a control line whose end is not yet met
};

template <Scan kScan, TextDialect kDialect, Learn kLearn = Learn::kNo>
std::size_t Build(const std::uint8_t* text, std::size_t bytes_read, std::size_t read_position,
                  std::string_view subject, std::uint8_t* out, TextFacts* facts = nullptr) {
  if constexpr (kLearn == Learn::kFacts) facts->Reset();
  Reflow<kScan, kDialect, kLearn> reflow(out, facts);
  if constexpr (kDialect == TextDialect::kClassic) {
    if (subject.size() > kHeaderSubjectWidth) reflow.LongSubjectLine(subject);
  } else {
    reflow.Prefix(subject);
  }
  if (read_position >= 1 && read_position <= bytes_read)
    reflow.Text(text + (read_position - 1), text + bytes_read);
  return reflow.Finish();
}

template <TextDialect kDialect>
std::size_t Finish(std::uint8_t* out, std::size_t output_length) {
  while (output_length > 0 && kTrim<kDialect>[out[output_length - 1]]) --output_length;
  out[output_length++] = kLineEndOf<kDialect>;
  std::size_t padded = (output_length + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize;
  std::memset(out + output_length, ' ', padded - output_length);
  return padded;
}

}  // namespace

std::size_t BuildMessageText(const std::uint8_t* text, std::size_t bytes_read,
                             std::size_t read_position, std::string_view subject,
                             std::uint8_t* out) {
  return Build<Scan::kSse2, TextDialect::kClassic>(text, bytes_read, read_position, subject, out);
}

std::size_t BuildMessageTextPortable(const std::uint8_t* text, std::size_t bytes_read,
                                     std::size_t read_position, std::string_view subject,
                                     std::uint8_t* out) {
  return Build<Scan::kPortable, TextDialect::kClassic>(text, bytes_read, read_position, subject,
                                                       out);
}

namespace {

template <Scan kScan, TextDialect kDialect>
std::size_t BuildExtended(const std::uint8_t* text, std::size_t bytes_read,
                          std::size_t read_position, std::string_view prefix, std::uint8_t* out,
                          TextFacts* facts) {
  if (facts)
    return Build<kScan, kDialect, Learn::kFacts>(text, bytes_read, read_position, prefix, out,
                                                 facts);
  return Build<kScan, kDialect>(text, bytes_read, read_position, prefix, out);
}

template <Scan kScan>
std::size_t BuildExtended(TextDialect dialect, const std::uint8_t* text, std::size_t bytes_read,
                          std::size_t read_position, std::string_view prefix, std::uint8_t* out,
                          TextFacts* facts) {
  if (dialect == TextDialect::kUtf8)
    return BuildExtended<kScan, TextDialect::kUtf8>(text, bytes_read, read_position, prefix, out,
                                                    facts);
  return BuildExtended<kScan, TextDialect::kCp437>(text, bytes_read, read_position, prefix, out,
                                                   facts);
}

}  // namespace

std::size_t BuildExtendedMessageText(TextDialect dialect, const std::uint8_t* text,
                                     std::size_t bytes_read, std::size_t read_position,
                                     std::string_view prefix, std::uint8_t* out,
                                     TextFacts* facts) {
  return BuildExtended<Scan::kSse2>(dialect, text, bytes_read, read_position, prefix, out, facts);
}

std::size_t BuildExtendedMessageTextPortable(TextDialect dialect, const std::uint8_t* text,
                                             std::size_t bytes_read, std::size_t read_position,
                                             std::string_view prefix, std::uint8_t* out,
                                             TextFacts* facts) {
  return BuildExtended<Scan::kPortable>(dialect, text, bytes_read, read_position, prefix, out,
                                        facts);
}

std::size_t FinishMessageText(std::uint8_t* out, std::size_t output_length) {
  return Finish<TextDialect::kClassic>(out, output_length);
}

std::size_t FinishMessageText(TextDialect dialect, std::uint8_t* out, std::size_t output_length) {
  if (dialect == TextDialect::kUtf8) return Finish<TextDialect::kUtf8>(out, output_length);
  return Finish<TextDialect::kClassic>(out, output_length);
}

}  // namespace corvane
