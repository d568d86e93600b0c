#pragma once
// Big-endian integers and length-prefixed texts, as the game-cloud stand-ins write their records by hand.

#include <cstdint>
#include <string>
#include <vector>

namespace cp::sdk::wire {

inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
inline void PutU64(std::vector<uint8_t>& b, uint64_t v) {
  for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
inline void PutText(std::vector<uint8_t>& b, const std::string& t) {
  PutU32(b, static_cast<uint32_t>(t.size()));
  b.insert(b.end(), t.begin(), t.end());
}
// The first `n` bytes at `p` as a big-endian number.
inline uint64_t GetBE(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace cp::sdk::wire
