#include "host/key_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/signals.h"

namespace corvane {
namespace {

int ReadByte(int descriptor) {
  unsigned char byte = 0;
  while (true) {
    ssize_t got = read(descriptor, &byte, 1);
    if (got == 1) return byte;
    // Ctrl-C or a termination signal ends the wait; the console then ends the program.
    if (got < 0 && errno == EINTR && !SignalPending()) continue;
    return -1;
  }
}

}  // namespace

int ReadOneKey(int descriptor) {
  if (!isatty(descriptor)) return -1;
  termios saved;
  if (tcgetattr(descriptor, &saved) != 0) return ReadByte(descriptor);

  // Key by key, without echo; signals stay on so Ctrl-C still interrupts.
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(descriptor, TCSANOW, &raw) != 0) return ReadByte(descriptor);
  int key = ReadByte(descriptor);
  // A function key sends a sequence; take the rest of it too, so it counts as one key.
  if (key == 0x1B) {
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    if (tcsetattr(descriptor, TCSANOW, &raw) == 0) {
      unsigned char rest[16];
      while (read(descriptor, rest, sizeof rest) > 0) {
      }
    }
  }
  tcsetattr(descriptor, TCSANOW, &saved);
  return key;
}

}  // namespace corvane
