#include "host/parallel_deflate.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {
namespace {

constexpr std::size_t kWindow = 32 * 1024;

struct Chunk {
  std::vector<unsigned char> input;
  std::vector<unsigned char> dictionary;  // the input's last 32 KB before this chunk
  bool last = false;
  std::vector<unsigned char> output;
  std::uint32_t crc = 0;
  bool done = false;
  std::string error;
};

// One raw deflate stream, reset for every chunk it compresses.
class Compressor {
 public:
  explicit Compressor(int level) {
    ok_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Compressor() {
    if (ok_) deflateEnd(&z_);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Compresses chunk.input into chunk.output: a whole stream's end for the last chunk, else
  // a sync flush, so the next chunk's piece starts on a byte boundary.
  void Run(Chunk& chunk) {
    chunk.crc = static_cast<std::uint32_t>(
        crc32(0, chunk.input.data(), static_cast<uInt>(chunk.input.size())));
    if (!ok_ || deflateReset(&z_) != Z_OK) {
      chunk.error = "deflate could not start";
      return;
    }
    if (!chunk.dictionary.empty() &&
        deflateSetDictionary(&z_, chunk.dictionary.data(),
                             static_cast<uInt>(chunk.dictionary.size())) != Z_OK) {
      chunk.error = "deflate refused its dictionary";
      return;
    }
    chunk.output.resize(deflateBound(&z_, static_cast<uLong>(chunk.input.size())) + 64);
    z_.next_in = chunk.input.data();
    z_.avail_in = static_cast<uInt>(chunk.input.size());
    std::size_t produced = 0;
    const int flush = chunk.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      if (produced == chunk.output.size()) chunk.output.resize(chunk.output.size() * 2);
      z_.next_out = chunk.output.data() + produced;
      z_.avail_out = static_cast<uInt>(chunk.output.size() - produced);
      int result = deflate(&z_, flush);
      produced = chunk.output.size() - z_.avail_out;
      if (result == Z_STREAM_ERROR) {
        chunk.error = "deflate failed";
        return;
      }
      if (chunk.last ? result == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) break;
    }
    chunk.output.resize(produced);
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

// Fills buffer to capacity unless the source ends first.
long FillChunk(const DeflateSource& source, std::vector<unsigned char>& buffer,
               std::size_t capacity, std::string* error) {
  buffer.resize(capacity);
  std::size_t filled = 0;
  while (filled < capacity) {
    long got = source(reinterpret_cast<char*>(buffer.data()) + filled, capacity - filled, error);
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  buffer.resize(filled);
  return static_cast<long>(filled);
}

// Workers take chunks in order from a queue; the caller hands the finished ones on in order.
class ChunkPool {
 public:
  ChunkPool(unsigned threads, int level) {
    for (unsigned i = 0; i < threads; ++i) {
      workers_.emplace_back([this, level] { Work(level); });
    }
  }
  ~ChunkPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (auto& worker : workers_) worker.join();
  }
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  void Submit(std::shared_ptr<Chunk> chunk) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(chunk));
    }
    work_ready_.notify_one();
  }

  void WaitFor(const Chunk& chunk) {
    std::unique_lock lock(mutex_);
    chunk_done_.wait(lock, [&] { return chunk.done; });
  }

 private:
  void Work(int level) {
    Compressor compressor(level);
    for (;;) {
      std::shared_ptr<Chunk> chunk;
      {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        chunk = std::move(queue_.front());
        queue_.pop_front();
      }
      compressor.Run(*chunk);
      {
        std::lock_guard lock(mutex_);
        chunk->done = true;
      }
      chunk_done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable chunk_done_;
  std::deque<std::shared_ptr<Chunk>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

unsigned DeflateThreads() {
  // The cores this process may run on (taskset, a container's share), not all the machine
  // has: more compressors than cores only take turns with the thread that feeds them.
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = static_cast<unsigned>(CPU_COUNT(&allowed));
  return std::clamp(cores, 1u, 16u);
}

bool DeflateInParallel(const DeflateSource& source, const DeflateSink& sink,
                       const DeflateSettings& settings, DeflateTotals* totals,
                       std::string* error) {
  *totals = {};
  const std::size_t chunk_bytes = std::max<std::size_t>(settings.chunk_bytes, kWindow);
  const unsigned threads = std::max(1u, settings.threads);
  // Chunks in flight: enough to keep every thread busy while the oldest is written out.
  const std::size_t most_in_flight = 2 * static_cast<std::size_t>(threads);
  std::unique_ptr<ChunkPool> pool;
  std::unique_ptr<Compressor> inline_compressor;
  if (threads > 1) {
    pool = std::make_unique<ChunkPool>(threads, settings.level);
  } else {
    inline_compressor = std::make_unique<Compressor>(settings.level);
  }

  std::deque<std::shared_ptr<Chunk>> in_flight;
  auto write_oldest = [&]() -> bool {
    std::shared_ptr<Chunk> chunk = std::move(in_flight.front());
    in_flight.pop_front();
    if (pool) pool->WaitFor(*chunk);
    if (!chunk->error.empty()) {
      *error = chunk->error;
      return false;
    }
    totals->crc32 = static_cast<std::uint32_t>(crc32_combine(
        totals->crc32, chunk->crc, static_cast<z_off_t>(chunk->input.size())));
    totals->bytes_out += chunk->output.size();
    return chunk->output.empty() ||
           sink(reinterpret_cast<const char*>(chunk->output.data()), chunk->output.size(), error);
  };
  // Drains what is in flight before an early return, so no worker still holds a chunk.
  auto fail = [&]() {
    std::string first = *error;
    while (!in_flight.empty()) {
      if (pool) pool->WaitFor(*in_flight.front());
      in_flight.pop_front();
    }
    *error = first;
    return false;
  };

  std::vector<unsigned char> window;  // the last 32 KB of input handed out
  std::vector<unsigned char> next;
  if (FillChunk(source, next, chunk_bytes, error) < 0) return false;
  for (;;) {
    auto chunk = std::make_shared<Chunk>();
    chunk->input.swap(next);
    chunk->dictionary = window;
    // One chunk of look-ahead tells whether this one ends the stream.
    if (!chunk->input.empty() && FillChunk(source, next, chunk_bytes, error) < 0) return fail();
    chunk->last = chunk->input.empty() || next.empty();
    totals->bytes_in += chunk->input.size();
    std::size_t keep = std::min(kWindow, chunk->input.size());
    if (keep == kWindow) window.clear();
    window.insert(window.end(), chunk->input.end() - static_cast<std::ptrdiff_t>(keep),
                  chunk->input.end());
    if (window.size() > kWindow) {
      window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(kWindow));
    }
    const bool last = chunk->last;
    if (pool) {
      in_flight.push_back(chunk);
      pool->Submit(std::move(chunk));
    } else {
      inline_compressor->Run(*chunk);
      chunk->done = true;
      in_flight.push_back(std::move(chunk));
    }
    while (in_flight.size() >= (last ? 1 : most_in_flight)) {
      if (!write_oldest()) return fail();
    }
    if (last) return true;
  }
}

}  // namespace corvane
