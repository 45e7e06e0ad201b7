/*
 * Checks how dos_getmem and dos_freemem work on a MemoryBlock: the block comes back zero-filled,
 * or the refusal is reported on the console and a ProgramEnd is thrown.
 */
#include "run/memory_blocks.h"

#include <gtest/gtest.h>

#include "run/program_end.h"
#include "testing/fault_host.h"

namespace corvane {
namespace {

TEST(MemoryBlocksTest, BlocksAreZeroFilledAndGivenBack) {
  testing::FaultRuntime fixture(testing::Disk::kMemory);
  MemoryBlock block;
  dos_getmem(fixture.rt, block, 1);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block.size(), 1u);
  EXPECT_EQ(block.data()[0], 0);
  // This mark would show in the loop below if the same memory came back without being zeroed.
  block.data()[0] = 0xAA;
  // Taking a new block through the same variable gives the old one back first.
  dos_getmem(fixture.rt, block, 65520);
  EXPECT_EQ(block.size(), 65520u);
  for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block.data()[i], 0) << i;
  dos_freemem(block);
  EXPECT_TRUE(block.empty());
  dos_freemem(block);  // twice is harmless
  EXPECT_EQ(fixture.console.output(), "");
}

TEST(MemoryBlocksTest, RefusalReportsAndEndsWithNinetyNine) {
  testing::FaultRuntime fixture(testing::Disk::kMemory);
  // 32007 / 16 is 2000 whole units, so the message must say 32000.
  fixture.host.RefuseAllocations(0, 32007);  // reported in whole 16-byte units
  MemoryBlock block;
  // The program's end arrives as an exception, which lets the test look at the exit code and at
  // the state left behind.
  try {
    dos_getmem(fixture.rt, block, 65520);
    FAIL() << "the refusal did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 99);
    EXPECT_EQ(end.trailer, "");
  }
  EXPECT_EQ(fixture.console.output(),
            "\r\ndos_getmem: Can't allocate 65520 bytes.\r\n"
            "Largest available block is 32000 bytes.");
  EXPECT_TRUE(block.empty());
  // The message does not wait for a key.
  EXPECT_EQ(fixture.console.keys_read(), 0);
}

}  // namespace
}  // namespace corvane
