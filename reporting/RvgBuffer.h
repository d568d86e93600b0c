#pragma once
// The data-reporting family of the record codec: the same bytes as the game-cloud records, with its own
// generic write (list elements, map keys and values): unsigned 16-bit values widen to int32, unsigned 32- and
// 64-bit ones to int64, and lists and maps are not values.
#include "cloud/codec/BufferCodec.h"

namespace RVG {

struct RvgRules {
  static constexpr bool kWidenUnsignedInGenericWrite = true;
  static constexpr bool kContainersAsValues = false;
};

using RvgBufferBase = Nubrex::BufferBase<RvgRules>;
using RvgBufferWriter = Nubrex::BufferWriter<RvgRules>;
using RvgBufferReader = Nubrex::BufferReader<RvgRules>;
using Nubrex::BasicClassTypeUtil;
using Nubrex::ByteConverter;
using Nubrex::Bytes;

}  // namespace RVG
