#include <string>

#include "bw2qwk/bw_qwk_state.h"
#include "support/text.h"

namespace corvane {

// Each text is read from its own offset: texts that are not in .FTI order, or lengths
// that leave out the leading blank, then still give every message its own text. In a
// well-formed packet the texts follow one another, the position is already right, and the
// .DAT is read in one sequential pass.
void ReadMessageText(BwQwkState& state, std::uint32_t text_offset, std::int32_t text_length) {
  std::int64_t length = text_length;
  if (length > kTextBufferSize) {
    state.rt.console.Write(kLineEnd);
    state.rt.console.WriteLine("  Message size truncated! -- Text larger than " +
                               NumberToText(kTextBufferSize) + " bytes!");
    length = kTextBufferSize;
  }
  state.read_position = 2;
  if (length <= 0) {
    state.bytes_read = 0;
    return;
  }
  if (state.dat.Position() != text_offset) state.dat.Seek(text_offset);
  std::size_t wanted = static_cast<std::size_t>(length);
  if (state.dat.Read(state.text_buffer.data(), wanted) < wanted)
    ReportFailure(state.rt, "BlueWave .DAT Read Error!");
  // The first byte is passed over in any case; a text that does not start with the
  // blank is converted as read.
  if (state.text_buffer.data()[0] != ' ')
    state.rt.console.WriteLine("Message offset may not be correct!");
  state.bytes_read = static_cast<std::uint32_t>(wanted);
}

}  // namespace corvane
