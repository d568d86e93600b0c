#pragma once
// The game-cloud family of the record codec.

#include "cloud/codec/BufferCodec.h"

namespace Nubrex {

struct QuadrinRules {
  // The generic write keeps every integer at its own width and takes lists and maps as values.
  static constexpr bool kWidenUnsignedInGenericWrite = false;
  static constexpr bool kContainersAsValues = true;
};

using QuadrinBufferBase = BufferBase<QuadrinRules>;
using QuadrinBufferWriter = BufferWriter<QuadrinRules>;
using QuadrinBufferReader = BufferReader<QuadrinRules>;

// A record whose bytes begin with its action code.
class ActionBufferBase : public QuadrinBufferBase {
public:
  explicit ActionBufferBase(int32_t action = 0) : action_(action) {}

  int32_t GetAction() const noexcept { return action_; }
  void SetAction(int32_t action) noexcept { action_ = action; }

  void BeforeEncode(QuadrinBufferWriter& writer) const override { writer.Write(action_); }
  void BeforeDecode(QuadrinBufferReader& reader) override { reader.Read(action_); }

private:
  int32_t action_;
};

// The action code alone.
class Action : public ActionBufferBase {
public:
  using ActionBufferBase::ActionBufferBase;
  void WriteTo(QuadrinBufferWriter&) const override {}
  void ReadFrom(QuadrinBufferReader&) override {}
};

}  // namespace Nubrex
