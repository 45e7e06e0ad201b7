/*
 * Runs DeflateInParallel over in-memory text and checks that the raw deflate stream it delivers
 * inflates back to that text. MakeInput builds the text, Deflate wraps one run with a source and a
 * sink lambda and gathers stream, totals and error in a Result, and Inflate decodes with plain
 * zlib as an independent judge. The tests vary size and thread count, compare the output size with
 * a single zlib stream, and make either callback fail midway. The last one narrows the CPU
 * affinity for a moment to see DeflateThreads follow it.
 */
#include "host/parallel_deflate.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Text-like bytes with long repeats, so back references reach across chunk boundaries.
std::string MakeInput(std::size_t size, unsigned seed) {
  // The standard fixes the sequence of mt19937, so a seed gives the same text on each run and a
  // failure can be repeated.
  std::mt19937 random(seed);
  static const char* words[] = {"Blue ", "Wave ", "reply ", "conference ", "\r\n", "QWK ",
                                "message ", "the ", "sysop ", "offline "};
  std::string text;
  while (text.size() < size) text += words[random() % 10];
  // The last word may overshoot, so the text is cut to the exact size; size 0 never enters the
  // loop and stays empty.
  text.resize(size);
  return text;
}

std::string Inflate(const std::string& raw) {
  z_stream z{};
  // Negative window bits select raw deflate with a 32 KB window: no header and no checksum, which
  // is why the CRC is compared separately.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out;
  std::vector<unsigned char> buffer(64 * 1024);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  int result = Z_OK;
  // A truncated stream cannot spin here: without input inflate makes no progress and returns
  // Z_BUF_ERROR, which ends the loop and fails the check below.
  while (result == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  EXPECT_EQ(result, Z_STREAM_END) << "the stream must end exactly once, at its last byte";
  EXPECT_EQ(z.avail_in, 0u);
  inflateEnd(&z);
  return out;
}

struct Result {
  bool ok;
  std::string stream;
  DeflateTotals totals;
  std::string error;
};

// Feeds input in reads of an odd size, so chunks fill from several reads.
Result Deflate(const std::string& input, unsigned threads, std::size_t chunk,
               long fail_source_at = -1, std::size_t fail_sink_after = SIZE_MAX) {
  Result r{};
  std::size_t at = 0;
  std::size_t pieces = 0;
  DeflateSource source = [&](char* buffer, std::size_t capacity, std::string* error) -> long {
    // The read that crosses the offset still succeeds; the next call is the one that fails.
    if (fail_source_at >= 0 && at >= static_cast<std::size_t>(fail_source_at)) {
      *error = "read failed";
      return -1;
    }
    // At the end of the input the minimum is 0, the only sign of the end this source gives.
    std::size_t n = std::min({capacity, input.size() - at, std::size_t{77777}});
    std::copy_n(input.data() + at, n, buffer);
    at += n;
    return static_cast<long>(n);
  };
  // Neither pieces nor r.stream is locked, so this relies on the sink being called by one thread
  // at a time.
  DeflateSink sink = [&](const char* data, std::size_t size, std::string* error) {
    // With a limit of 3, three pieces are taken and the fourth is refused.
    if (++pieces > fail_sink_after) {
      *error = "disk full";
      return false;
    }
    r.stream.append(data, size);
    return true;
  };
  DeflateSettings settings;
  settings.threads = threads;
  settings.chunk_bytes = chunk;
  r.ok = DeflateInParallel(source, sink, settings, &r.totals, &r.error);
  return r;
}

TEST(ParallelDeflate, AnyThreadCountAndChunkGivesOneStreamOfTheInput) {
  const std::size_t kChunk = 64 * 1024;
  // Kept around the edges: nothing, one byte, just under the 32 KB window, one full chunk, a
  // second chunk of a single byte, a partial tail, and 48 full chunks.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{32 * 1024 - 1},
                           kChunk, kChunk + 1, 5 * kChunk + 12345, std::size_t{3} << 20}) {
    std::string input = MakeInput(size, static_cast<unsigned>(size));
    for (unsigned threads : {1u, 2u, 7u}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", threads " + std::to_string(threads));
      Result r = Deflate(input, threads, kChunk);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(Inflate(r.stream), input);
      EXPECT_EQ(r.totals.bytes_in, size);
      EXPECT_EQ(r.totals.bytes_out, r.stream.size());
      EXPECT_EQ(r.totals.crc32,
                crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                      static_cast<uInt>(input.size())));
    }
  }
}

TEST(ParallelDeflate, ChunksLoseAlmostNothingAgainstOneStream) {
  std::string input = MakeInput(8 << 20, 3);
  uLongf whole_size = compressBound(static_cast<uLong>(input.size()));
  std::vector<Bytef> whole(whole_size);
  ASSERT_EQ(compress2(whole.data(), &whole_size, reinterpret_cast<const Bytef*>(input.data()),
                      static_cast<uLong>(input.size()), 6),
            Z_OK);
  Result r = Deflate(input, 4, 256 * 1024);
  ASSERT_TRUE(r.ok) << r.error;
  // The dictionary carries each chunk's context, so the cost is the flush markers alone.
  EXPECT_LT(static_cast<double>(r.stream.size()), 1.01 * static_cast<double>(whole_size));
}

TEST(ParallelDeflate, AFailingSourceOrSinkStopsTheRunWithItsReason) {
  std::string input = MakeInput(2 << 20, 5);
  for (unsigned threads : {1u, 4u}) {
    // 700000 bytes is past ten full chunks (655360) and well short of the 2 MiB input, so the
    // failure comes midway.
    Result read = Deflate(input, threads, 64 * 1024, 700000);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, "read failed");
    Result write = Deflate(input, threads, 64 * 1024, -1, 3);
    EXPECT_FALSE(write.ok);
    EXPECT_EQ(write.error, "disk full");
    EXPECT_LT(write.stream.size(), input.size());
  }
}

// A run held to a few cores (taskset, a container) starts no more compressors than it may
// use: each one more only takes turns with the thread feeding them.
TEST(ParallelDeflate, ThreadsFollowTheCoresTheProcessMayUse) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned on_one = DeflateThreads();
  // Put back before the counts are checked, so a wrong count cannot leave later tests on one core.
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(on_one, 1u);
  // The count is capped: 4 allowed cores give 4, 32 give 16.
  EXPECT_EQ(DeflateThreads(), std::min(16u, static_cast<unsigned>(CPU_COUNT(&saved))));
}

}  // namespace
}  // namespace corvane
