#include "bw2qwk/build_message_text.h"
#include "bw2qwk/build_qwk_header.h"
#include "bw2qwk/bw_qwk_state.h"
#include "support/memory_blocks.h"

namespace corvane {

void BuildMessageText(BwQwkState& state) {
  // Reflowing can add a terminator per line and the long-subject line; the buffer grows
  // (once, to what the largest text can need) rather than overflow.
  if (state.output_buffer.size() < ReflowBound(state.bytes_read))
    dos_getmem(state.rt, state.output_buffer, ReflowBound(kTextBufferSize));
  const std::uint8_t* r = state.record.data();
  state.output_length = BuildMessageText(
      state.text_buffer.data(), state.bytes_read, state.read_position,
      FieldText(r + fti::kSubject, fti::kSubjectWidth), state.output_buffer.data());
}

void FinishMessage(BwQwkState& state) {
  state.output_length = FinishMessageText(state.output_buffer.data(), state.output_length);
  state.header = BuildQwkHeader(state.record, state.output_length, state.conference_number,
                                state.message_counter);
  if (!state.messages.Write(state.header.bytes.data(), state.header.bytes.size()) ||
      !state.messages.Write(state.output_buffer.data(), state.output_length))
    MessagesWriteFailure(state);
}

}  // namespace corvane
