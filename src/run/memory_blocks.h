// Large zero-filled working buffers. A refused request reports what was asked for and what
// was left and ends the program with exit code 99.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "run/runtime.h"

namespace corvane {

// Owns one block; the destructor gives it back, so an early program end leaks nothing.
class MemoryBlock {
 public:
  MemoryBlock() = default;
  ~MemoryBlock();
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }
  void swap(MemoryBlock& other) noexcept {
    std::swap(host_, other.host_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

 private:
  friend void dos_getmem(Runtime& rt, MemoryBlock& block, std::size_t size);
  friend void dos_freemem(MemoryBlock& block);
  Host* host_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Frees what the block held, then takes a zero-filled block of size bytes.
void dos_getmem(Runtime& rt, MemoryBlock& block, std::size_t size);
// Gives the block back; harmless on an empty block.
void dos_freemem(MemoryBlock& block);

}  // namespace corvane
