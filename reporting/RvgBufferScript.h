#pragma once
// The data-reporting record codec as scripts see it. A script's reader keeps its own copy of the bytes it reads
// (the codec's reader only looks at bytes that its owner keeps alive).
#include <cstdint>
#include <memory>
#include <span>

#include "core/binding/HostType.h"
#include "core/binding/Values.h"
#include "reporting/RvgBuffer.h"

namespace RVG {

class RvgScriptBufferReader : public RvgBufferReader {
 public:
  RvgScriptBufferReader() = default;
  explicit RvgScriptBufferReader(const std::shared_ptr<Jaspel::ArrayBuffer>& bytes) { Take(bytes); }
  // A new buffer to read from the start; none reads nothing.
  void Take(const std::shared_ptr<Jaspel::ArrayBuffer>& bytes) {
    if (!bytes) return Drop();
    const auto n = static_cast<std::size_t>(
        std::max<int32_t>(0, std::min<int32_t>(bytes->Count, static_cast<int32_t>(bytes->Bytes.size()))));
    own_.assign(bytes->Bytes.begin(), bytes->Bytes.begin() + static_cast<std::ptrdiff_t>(n));
    ResetBuffer(std::span<const uint8_t>(own_), static_cast<int32_t>(own_.size()));
  }
  void Drop() {
    Reset();
    own_.clear();
  }

 private:
  Bytes own_;
};

}  // namespace RVG

JASPEL_CLASS(RVG::RvgBufferBase, "RVG.RvgBufferBase");
JASPEL_CLASS(RVG::RvgBufferWriter, "RVG.RvgBufferWriter");
JASPEL_CLASS(RVG::RvgScriptBufferReader, "RVG.RvgBufferReader");
JASPEL_CLASS(RVG::ByteConverter, "RVG.ByteConverter");
JASPEL_CLASS(RVG::BasicClassTypeUtil, "RVG.BasicClassTypeUtil");
