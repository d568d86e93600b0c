#pragma once
// The fuzz check of a record codec: whatever a decode makes of the input must encode, and decoding that encoding
// must give the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace cpfuzz {

template <class R>
void CheckStable(std::span<const uint8_t> input) {
  R first;
  (void)first.Decode(input);
  std::vector<uint8_t> once;
  if (!first.Encode(once)) {
    std::fprintf(stderr, "a decoded record failed to encode\n");
    std::abort();
  }
  R second;
  if (!second.Decode(once)) {
    std::fprintf(stderr, "an encoding failed to decode\n");
    std::abort();
  }
  std::vector<uint8_t> twice;
  if (!second.Encode(twice) || twice != once) {
    std::fprintf(stderr, "encode(decode(x)) is not stable\n");
    std::abort();
  }
}

}  // namespace cpfuzz
