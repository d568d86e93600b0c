// Decodes data-reporting records and upload results from arbitrary bytes. A decoded record must encode, and
// decoding that encoding must give the same bytes again; an upload result is read without failing.

#include <cstdint>
#include <span>
#include <string>

#include "fuzz/RoundTrip.h"
#include "reporting/Ravelog.h"

using namespace RVG;
using cpfuzz::CheckStable;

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
