// Host text crosses into the engine through the UTF-8 decoder: any bytes must decode without loss of the
// valid parts, and re-encoding the result must be a fixed point.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/jaspel/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::u16string wide;
  cp::jaspel::Utf8ToUtf16(bytes, size, wide);
  if (wide.size() > size) std::abort();  // never more code units than bytes
  std::string utf8;
  cp::jaspel::AppendUtf16AsUtf8(wide.data(), wide.size(), utf8);
  std::u16string again;
  cp::jaspel::Utf8ToUtf16(utf8.data(), utf8.size(), again);
  if (again != wide) std::abort();
  // Text without any replacement character was valid UTF-8 and must come back byte for byte.
  if (wide.find(u'\uFFFD') == std::u16string::npos && utf8 != std::string(bytes, size)) std::abort();
  return 0;
}
