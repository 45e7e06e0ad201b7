// Raw deflate of one stream on several threads: the input is cut into chunks, each chunk is
// compressed on its own with the 32 KB before it as its dictionary and ended on a byte
// boundary, and the pieces, written in order, make one deflate stream that any inflater
// reads. The output is within a fraction of a percent of one-thread deflate at the same level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

struct DeflateTotals {
  std::uint64_t bytes_in = 0;
  std::uint64_t bytes_out = 0;
  std::uint32_t crc32 = 0;  // of the input, as zip wants it
};

// Fills up to capacity bytes; returns how many (0 at the end), or -1 with *error set.
using DeflateSource = std::function<long(char* buffer, std::size_t capacity, std::string* error)>;
// Takes the next piece of the compressed stream; false with *error set stops the run.
using DeflateSink = std::function<bool(const char* data, std::size_t size, std::string* error)>;

struct DeflateSettings {
  int level = 6;
  unsigned threads = 1;              // 0 or 1: compress on the calling thread only
  std::size_t chunk_bytes = 256 * 1024;
};

// Reads the source to its end, compressing it in parallel, and hands the stream to the
// sink in order. False with *error set when the source, the sink or zlib failed.
bool DeflateInParallel(const DeflateSource& source, const DeflateSink& sink,
                       const DeflateSettings& settings, DeflateTotals* totals,
                       std::string* error);

// Threads worth using on this machine for compressing (at least 1, at most 16).
unsigned DeflateThreads();

}  // namespace corvane
