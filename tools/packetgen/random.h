// A small deterministic generator (splitmix64). The standard distributions are not used
// because their results differ between library implementations, and the same seed must
// give the same packet everywhere.
#pragma once

#include <cstdint>
#include <span>

namespace corvane::packetgen {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1; n must be above 0.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }
  // lo to hi, both included.
  int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo + 1))); }
  bool Percent(int percent) { return Below(100) < static_cast<std::uint32_t>(percent); }
  template <typename T>
  const T& Pick(std::span<const T> items) {
    return items[Below(static_cast<std::uint32_t>(items.size()))];
  }

 private:
  std::uint64_t state_;
};

// A seed of its own for each part of a packet, so parts do not shift one another.
inline std::uint64_t SubSeed(std::uint64_t seed, std::uint64_t part) {
  Random r(seed ^ (part * 0xD1B54A32D192ED03ull));
  return r.Next();
}

}  // namespace corvane::packetgen
