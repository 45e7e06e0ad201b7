#include "run/memory_blocks.h"

#include <string>

#include "run/program_end.h"

namespace corvane {

MemoryBlock::~MemoryBlock() { dos_freemem(*this); }

void dos_getmem(Runtime& rt, MemoryBlock& block, std::size_t size) {
  dos_freemem(block);
  // Whole 16-byte units, as the blocks were always handed out.
  std::size_t units = (size + 15) / 16;
  void* data = rt.host.AllocateBlock(units == 0 ? 16 : units * 16);
  if (data == nullptr) {
    std::size_t largest = rt.host.LargestFreeBlock() / 16 * 16;
    rt.console.Write(std::string(kLineEnd) + "dos_getmem: Can't allocate " +
                     std::to_string(size) + " bytes." + std::string(kLineEnd) +
                     "Largest available block is " + std::to_string(largest) + " bytes.");
    EndProgram(kExitNoMemory);
  }
  // The host's blocks come zero-filled: touching every page here would cost a large
  // buffer's page faults even where a run uses little of it.
  block.host_ = &rt.host;
  block.data_ = static_cast<std::uint8_t*>(data);
  block.size_ = size;
}

void dos_freemem(MemoryBlock& block) {
  if (block.data_ == nullptr) return;
  block.host_->FreeBlock(block.data_);
  block.host_ = nullptr;
  block.data_ = nullptr;
  block.size_ = 0;
}

}  // namespace corvane
