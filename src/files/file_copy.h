// Byte-for-byte copy of one file to another through one 63488-byte buffer.
#pragma once

#include <string_view>

#include "run/runtime.h"

namespace corvane {

inline constexpr std::size_t kCopyBufferSize = 0xF800;

// Does nothing when both name the same file (same text, or the same device and inode);
// ends the program with exit code 1 and its message on failure. The source is opened as a
// caller's input (OpenMode::CallerInput) either way.
void CopyFile(Runtime& rt, std::string_view source, std::string_view destination);

}  // namespace corvane
