// jaspel inline access: a host callback's argument and result slots read and written in place, for the common
// kinds, without a call into the library. Everything else (strings, conversions, objects other than the receiver,
// by-reference holders, errors) stays with the C entries of jaspel.h, which remain the general path.
//
// A slot is one 64-bit word in the engine's value encoding: a double as its own bits (NaN canonical), any other
// kind as a 17-bit tag above a 47-bit payload. The library checks this layout against the engine's own at compile
// time, so a host that includes only this header never sees the engine's headers.
//
// Rules: a JaspelValue* from GetArgumentValue points at such a word for the length of the callback; the result
// slot holds undefined when the callback starts and may be written any number of times; only primitives and the
// receiver's own wrapper are written here (they need no barrier and make nothing that could collect).
#pragma once

#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#include "platform/jaspel/jaspel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Whose wrappers a host function takes as its receiver, when not those of one class (a class id >= 0).
enum {
  JASPEL_RECEIVER_ANY = -1,          // global functions: any wrapper
  JASPEL_RECEIVER_NONE = -2,         // static members and host-made callbacks: self is always 0
  JASPEL_RECEIVER_ANY_HOST_OBJECT = -3,  // an interface's instance members: a wrapper of any host class, no value type
};

// The record of a host function (a registered member, a global function, a host-made callback). The engine keeps it
// with the script function and frees it when that function is collected; the running call's record is in its frame.
typedef struct JaspelFunctionRecord {
  JaspelIsolate* isolate;            // once the engine is destroyed: a stand-in whose calls fail
  JaspelContextCallback withContext; // called with `context` when set, else `plain`
  JaspelFunctionCallback plain;
  const void* context;
  int64_t data;
  uint64_t receiverWord;  // the identity word of a wrapper of exactly `classId` in this engine (none: all ones)
  int32_t classId;        // the member's class, or a JASPEL_RECEIVER_* kind
  int32_t selfClass;      // the frame's selfClass for a receiver of exactly `classId` (-1 for a value type's copy)
} JaspelFunctionRecord;

// The part of every callback frame (JaspelCallInfo) that the inline readers see; it is the frame's first member.
typedef struct JaspelCallSlots {
  uint64_t* vp;      // the result, then the receiver as the script passed it, then the argc arguments
  void* hostData;    // the engine's SetEngineHostData pointer when the call began
  intptr_t self;     // the receiver's handle given to the callback (0: none)
  int32_t selfClass; // the class id of the receiver's wrapper when it may be handed back in place, else -1
  int32_t argc;
  const JaspelFunctionRecord* record;  // the host function being called (null in constructors)
} JaspelCallSlots;

enum {
  JASPEL_WORD_TAG_SHIFT = 47,
  JASPEL_WORD_TAG_MAX_DOUBLE = 0x1FFF0,
  JASPEL_WORD_TAG_INT32 = 0x1FFF1,
  JASPEL_WORD_TAG_BOOLEAN = 0x1FFF2,
  JASPEL_WORD_TAG_UNDEFINED = 0x1FFF3,
  JASPEL_WORD_TAG_NULL = 0x1FFF4,
  JASPEL_WORD_TAG_STRING = 0x1FFF6,
  JASPEL_WORD_TAG_OBJECT = 0x1FFFC,
};
#define JASPEL_WORD(tag, payload) (((uint64_t)(tag) << JASPEL_WORD_TAG_SHIFT) | (uint64_t)(payload))
#define JASPEL_WORD_UNDEFINED JASPEL_WORD(JASPEL_WORD_TAG_UNDEFINED, 0)
#define JASPEL_WORD_NULL JASPEL_WORD(JASPEL_WORD_TAG_NULL, 0)
#define JASPEL_WORD_FALSE JASPEL_WORD(JASPEL_WORD_TAG_BOOLEAN, 0)
// The largest word that is a double: tag MAX_DOUBLE with any low bits.
#define JASPEL_WORD_MAX_DOUBLE JASPEL_WORD(JASPEL_WORD_TAG_MAX_DOUBLE, 0xFFFFFFFFu)
#define JASPEL_WORD_CANONICAL_NAN UINT64_C(0x7FF8000000000000)

static inline uint32_t JaspelWordTag(uint64_t w) { return (uint32_t)(w >> JASPEL_WORD_TAG_SHIFT); }
static inline bool JaspelWordIsDouble(uint64_t w) { return w <= JASPEL_WORD_MAX_DOUBLE; }
static inline bool JaspelWordIsInt32(uint64_t w) { return JaspelWordTag(w) == JASPEL_WORD_TAG_INT32; }
// A double or an int32: every word below the boolean tag.
static inline bool JaspelWordIsNumber(uint64_t w) { return w < JASPEL_WORD_FALSE; }
static inline bool JaspelWordIsBoolean(uint64_t w) { return JaspelWordTag(w) == JASPEL_WORD_TAG_BOOLEAN; }
static inline bool JaspelWordIsNullOrUndefined(uint64_t w) {
  return JaspelWordTag(w) - JASPEL_WORD_TAG_UNDEFINED <= JASPEL_WORD_TAG_NULL - JASPEL_WORD_TAG_UNDEFINED;
}
static inline bool JaspelWordIsString(uint64_t w) { return JaspelWordTag(w) == JASPEL_WORD_TAG_STRING; }

static inline double JaspelWordToNumber(uint64_t w) {  // for a number word
  if (JaspelWordIsInt32(w)) return (double)(int32_t)(uint32_t)w;
  double d;
  memcpy(&d, &w, sizeof d);
  return d;
}
static inline bool JaspelWordToBoolean(uint64_t w) { return (w & 1u) != 0; }  // for a boolean word

// The JASPEL_* kind of a word that is a number, string, boolean, null or undefined; JASPEL_INVALID for anything that
// needs the library (objects, BigInts, symbols).
static inline int32_t JaspelWordKind(uint64_t w) {
  if (JaspelWordIsNumber(w)) return JASPEL_NUMBER;
  switch (JaspelWordTag(w)) {
    case JASPEL_WORD_TAG_UNDEFINED:
    case JASPEL_WORD_TAG_NULL: return JASPEL_NULL_OR_UNDEFINED;
    case JASPEL_WORD_TAG_STRING: return JASPEL_STRING;
    case JASPEL_WORD_TAG_BOOLEAN: return JASPEL_BOOLEAN;
    default: return JASPEL_INVALID;
  }
}

static inline uint64_t JaspelInt32Word(int32_t i) { return JASPEL_WORD(JASPEL_WORD_TAG_INT32, (uint32_t)i); }
static inline uint64_t JaspelBooleanWord(bool b) { return JASPEL_WORD(JASPEL_WORD_TAG_BOOLEAN, b ? 1u : 0u); }
// A number as the engine stores it: an int32 when it is one exactly (not -0), else the double (NaN canonical).
static inline uint64_t JaspelNumberWord(double d) {
  if (d >= -2147483648.0 && d <= 2147483647.0) {
    int32_t i = (int32_t)d;
    if ((double)i == d && (i != 0 || !signbit(d))) return JaspelInt32Word(i);
  }
  if (d != d) return JASPEL_WORD_CANONICAL_NAN;
  uint64_t w;
  memcpy(&w, &d, sizeof w);
  return w;
}

static inline const JaspelCallSlots* JaspelSlots(const JaspelCallInfo* info) { return (const JaspelCallSlots*)info; }
// The record of the host function the frame runs (null in a constructor).
static inline const JaspelFunctionRecord* JaspelCallRecord(const JaspelCallInfo* info) {
  return JaspelSlots(info)->record;
}

// Argument `index` (undefined past the end) as GetArgumentValue gives it, and its word.
static inline JaspelValue* JaspelArgument(JaspelCallInfo* info, int32_t index) {
  const JaspelCallSlots* s = JaspelSlots(info);
  if ((uint32_t)index < (uint32_t)s->argc) return (JaspelValue*)(s->vp + 2 + index);
  return GetArgumentValue(info, index);
}
static inline uint64_t JaspelValueWord(const JaspelValue* value) { return *(const uint64_t*)value; }
static inline uint64_t JaspelArgumentWord(const JaspelCallInfo* info, int32_t index) {
  const JaspelCallSlots* s = JaspelSlots(info);
  return (uint32_t)index < (uint32_t)s->argc ? s->vp[2 + index] : JASPEL_WORD_UNDEFINED;
}

static inline void JaspelReturnWord(JaspelCallInfo* info, uint64_t w) { JaspelSlots(info)->vp[0] = w; }
static inline void JaspelReturnInt32(JaspelCallInfo* info, int32_t i) { JaspelReturnWord(info, JaspelInt32Word(i)); }
static inline void JaspelReturnNumber(JaspelCallInfo* info, double d) { JaspelReturnWord(info, JaspelNumberWord(d)); }
static inline void JaspelReturnBoolean(JaspelCallInfo* info, bool b) { JaspelReturnWord(info, JaspelBooleanWord(b)); }
static inline void JaspelReturnNull(JaspelCallInfo* info) { JaspelReturnWord(info, JASPEL_WORD_NULL); }
// ReturnObject: the receiver's own wrapper in place when (classId, self) names it, else the library.
static inline void JaspelReturnObject(JaspelIsolate* isolate, JaspelCallInfo* info, int32_t classId, intptr_t self) {
  const JaspelCallSlots* s = JaspelSlots(info);
  if (self != 0 && self == s->self && classId == s->selfClass) {
    s->vp[0] = s->vp[1];
    return;
  }
  ReturnObject(isolate, info, classId, self);
}

// GetNumberFromValue, GetJsValueType and GetBooleanFromValue for a value that is not by reference: the common kinds
// in place, the rest by the library.
static inline double JaspelNumberOf(JaspelIsolate* isolate, JaspelValue* value) {
  uint64_t w = JaspelValueWord(value);
  if (JaspelWordIsNumber(w)) return JaspelWordToNumber(w);
  return GetNumberFromValue(isolate, value, false);
}
static inline int32_t JaspelKindOf(JaspelIsolate* isolate, JaspelValue* value) {
  int32_t kind = JaspelWordKind(JaspelValueWord(value));
  return kind != JASPEL_INVALID ? kind : GetJsValueType(isolate, value, false);
}
// An int32 argument word as itself (false for any other word, which the caller converts as a number).
static inline bool JaspelInt32Of(const JaspelValue* value, int32_t* out) {
  uint64_t w = JaspelValueWord(value);
  if (!JaspelWordIsInt32(w)) return false;
  *out = (int32_t)(uint32_t)w;
  return true;
}
static inline bool JaspelBooleanOf(JaspelIsolate* isolate, JaspelValue* value) {
  uint64_t w = JaspelValueWord(value);
  if (JaspelWordIsBoolean(w)) return JaspelWordToBoolean(w);
  return GetBooleanFromValue(isolate, value, false);
}

#ifdef __cplusplus
}
#endif
