// Decodes data-reporting records and upload results from arbitrary bytes. A decoded record must encode, and
// decoding that encoding must give the same bytes again; an upload result is read without failing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "reporting/Ravelog.h"

using namespace RVG;

namespace {

template <class R>
void CheckStable(std::span<const uint8_t> input) {
  R first;
  (void)first.Decode(input);
  Bytes once;
  if (!first.Encode(once)) {
    std::fprintf(stderr, "a decoded record failed to encode\n");
    std::abort();
  }
  R second;
  if (!second.Decode(once)) {
    std::fprintf(stderr, "an encoding failed to decode\n");
    std::abort();
  }
  Bytes twice;
  if (!second.Encode(twice) || twice != once) {
    std::fprintf(stderr, "encode(decode(x)) is not stable\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> body(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: CheckStable<CustomInfo>(body); break;
    case 1: CheckStable<UserInfo>(body); break;
    default: {
      RVGObserverData result;
      (void)result.FromJson(std::string(body.begin(), body.end()));
      break;
    }
  }
  return 0;
}
