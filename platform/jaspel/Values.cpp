// Values crossing between host and JS: argument and result readers, results, out values, calls into JS.
#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/BigInt.h>
#include <js/Conversions.h>
#include <js/Date.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/ForOfIterator.h>
#include <js/MapAndSet.h>
#include <js/Object.h>
#include <js/Stack.h>
#include <js/WeakMap.h>
#include <js/experimental/TypedData.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/jaspel/Internal.h"
#include "platform/jaspel/Utf8.h"

namespace cp::jaspel {

// Chooses the route by content: no bytes give the engine's empty string, ASCII is copied byte for
// byte, and the rest goes through UTF-16. The byte copy would read each byte as one character, so
// the two bytes C3 A9 would become two characters instead of one "é". Null means the engine could
// not make the string.
JSString* NewStringUtf8(JSContext* cx, const char* s, size_t n) {
  if (n == 0) return JS_GetEmptyString(cx);
  if (IsAscii(s, n)) return JS_NewStringCopyN(cx, s, n);
  std::u16string wide;
  Utf8ToUtf16(s, n, wide);
  return JS_NewUCStringCopyN(cx, wide.data(), wide.size());
}

namespace {
// Copies out without allocating in the engine, so nothing can collect meanwhile.
void AppendLinearUtf8(JSLinearString* lin, std::string& out) {
  JS::AutoCheckCannotGC nogc;
  size_t n = JS::GetLinearStringLength(lin);
  if (JS::LinearStringHasLatin1Chars(lin))
    AppendLatin1AsUtf8(JS::GetLatin1LinearStringChars(nogc, lin), n, out);
  else
    AppendUtf16AsUtf8(JS::GetTwoByteLinearStringChars(nogc, lin), n, out);
}
}  // namespace

// A string built by concatenation is flattened first, which can allocate and so collect; that is
// why it comes in as a handle. On false, `out` is unchanged and the engine's exception is pending,
// for the caller to clear or pass on.
bool AppendUtf8(JSContext* cx, JS::HandleString str, std::string& out) {
  JSLinearString* lin = JS_EnsureLinearString(cx, str);
  if (!lin) return false;
  AppendLinearUtf8(lin, out);
  return true;
}

// The name must end in a zero byte. JS_StringToId makes an index id of a text such as "12", so the
// name of an array element finds that element.
bool IdFromUtf8(JSContext* cx, const char* name, JS::MutableHandleId out) {
  JS::RootedString str(cx, NewStringUtf8(cx, name, std::strlen(name)));
  return str && JS_StringToId(cx, str, out);
}

// Primitives are told apart first, then the object kinds. A wrapper is tested before anything else
// an object can be, so a host object is reported as one. A symbol ends as JASPEL_UNKNOW, and an
// object no test claims, a Map for example, as JASPEL_JS_OBJECT.
int32_t KindOf(JSContext* cx, const JS::Value& value) {
  if (value.isNullOrUndefined()) return JASPEL_NULL_OR_UNDEFINED;
  if (value.isNumber()) return JASPEL_NUMBER;
  if (value.isString()) return JASPEL_STRING;
  if (value.isBoolean()) return JASPEL_BOOLEAN;
  if (value.isBigInt()) return JASPEL_BIGINT;
  if (!value.isObject()) return JASPEL_UNKNOW;
  JSObject* raw = &value.toObject();
  if (IsWrapper(raw)) return JASPEL_NATIVE_OBJECT;
  if (JS::IsCallable(raw)) return JASPEL_FUNCTION;
  if (JS::IsArrayBufferObject(raw) || JS_IsArrayBufferViewObject(raw)) return JASPEL_ARRAY_BUFFER;
  // The tests above only look at the object's class; the two below take a handle and may fail with
  // an exception, so the object is rooted from here on.
  JS::RootedObject obj(cx, raw);
  bool is = false;
  if (JS::ObjectIsDate(cx, obj, &is) && is) return JASPEL_DATE;
  if (JS::IsArrayObject(cx, obj, &is) && is) return JASPEL_ARRAY;
  // A failed date or array test only means the kind stays the general one; its exception must not
  // leak into the running script.
  JS_ClearPendingException(cx);
  return JASPEL_JS_OBJECT;
}

// Joins up to three parts with line breaks: the message, the place of a syntax error, and the
// stack. Call it straight after the engine call that failed, while the exception is still pending;
// afterwards the context is clear and can be used again.
std::string TakeException(JSContext* cx) {
  // A failure without an exception is a termination that script cannot catch. TakeStopped also
  // forgets the host's stop, so the next failure is judged afresh.
  if (!JS_IsExceptionPending(cx))
    return TakeStopped() ? "script stopped by the host" : "uncatchable exception (a terminated script)";
  JS::ExceptionStack exn(cx);
  if (!JS::StealPendingExceptionStack(cx, &exn)) {
    JS_ClearPendingException(cx);
    return "an exception that could not be read";
  }
  std::string out, where;
  {
    JS::ErrorReportBuilder report(cx);
    // NoSideEffects keeps the report from running script code, such as a thrown object's own
    // toString, while the failure is being described.
    if (report.init(cx, exn, JS::ErrorReportBuilder::NoSideEffects) && report.toStringResult())
      out = report.toStringResult().c_str();
    else
      out = "uncaught exception";
    // A syntax error has no frame of its own: the place comes from the report, shaped as a stack line.
    const JSErrorReport* r = report.report();
    if (r && r->exnType == JSEXN_SYNTAXERR && r->filename)
      where = std::string("@") + r->filename + ":" + std::to_string(r->lineno) + ":" + std::to_string(r->column + 1);
  }
  JS_ClearPendingException(cx);
  // An error's own creation stack (kept when a module's failure is rethrown), else the throw site's.
  JS::RootedObject stack(cx);
  if (exn.exception().isObject()) {
    JS::RootedObject err(cx, &exn.exception().toObject());
    stack = JS::ExceptionStackOrNull(err);
  }
  // A thrown value that is no Error, such as a plain string, has no creation stack, so the stack
  // of the throw is used.
  if (!stack) stack = exn.stack();
  if (!where.empty()) out += "\n" + where;
  if (stack) {
    JS::RootedString text(cx);
    std::string s;
    if (JS::BuildStackString(cx, nullptr, stack, &text) && text && AppendUtf8(cx, text, s)) {
      while (!s.empty() && s.back() == '\n') s.pop_back();
      if (!s.empty()) out += "\n" + s;
    }
    // A stack that cannot be turned into text is left out; the message gathered so far is still
    // returned.
    JS_ClearPendingException(cx);
  }
  return out;
}

// Calls the constructor of the entered realm, so a script there catches a real instance of `kind`
// and `instanceof` works. The message is rooted because looking up the constructor and running it
// can both collect.
void SetPendingError(JSContext* cx, const std::string& message, JSProtoKey kind) {
  JS::RootedString msg(cx, NewStringUtf8(cx, message.data(), message.size()));
  JS::RootedObject ctor(cx);
  if (msg && JS_GetClassObject(cx, kind, &ctor)) {
    JS::RootedValue ctorVal(cx, JS::ObjectValue(*ctor));
    JS::RootedValue arg(cx, JS::StringValue(msg));
    JS::RootedObject err(cx);
    if (JS::Construct(cx, ctorVal, JS::HandleValueArray(arg), &err)) {
      JS::RootedValue errVal(cx, JS::ObjectValue(*err));
      JS_SetPendingException(cx, errVal);
      return;
    }
  }
  // If a step above failed with an exception of its own, such as running out of memory, that one
  // stands. The "%s" keeps percent signs in the message from being read as a format.
  if (!JS_IsExceptionPending(cx)) JS_ReportErrorUTF8(cx, "%s", message.c_str());
}

}  // namespace cp::jaspel

using namespace cp::jaspel;

// jaspel_inline.h spells the engine's value words and the frame's slots out itself: they must be the engine's.
static_assert(sizeof(JS::Value) == sizeof(uint64_t) && JSVAL_TAG_SHIFT == JASPEL_WORD_TAG_SHIFT);
constexpr bool SameTag(JSValueTag engine, uint32_t ours) { return static_cast<uint32_t>(engine) == ours; }
static_assert(SameTag(JSVAL_TAG_MAX_DOUBLE, JASPEL_WORD_TAG_MAX_DOUBLE) && SameTag(JSVAL_TAG_INT32, JASPEL_WORD_TAG_INT32) &&
              SameTag(JSVAL_TAG_UNDEFINED, JASPEL_WORD_TAG_UNDEFINED) && SameTag(JSVAL_TAG_NULL, JASPEL_WORD_TAG_NULL) &&
              SameTag(JSVAL_TAG_BOOLEAN, JASPEL_WORD_TAG_BOOLEAN) && SameTag(JSVAL_TAG_STRING, JASPEL_WORD_TAG_STRING) &&
              SameTag(JSVAL_TAG_OBJECT, JASPEL_WORD_TAG_OBJECT));
static_assert(JSVAL_SHIFTED_TAG_MAX_DOUBLE == JASPEL_WORD_MAX_DOUBLE && JSVAL_SHIFTED_TAG_UNDEFINED == JASPEL_WORD_UNDEFINED &&
              JSVAL_SHIFTED_TAG_NULL == JASPEL_WORD_NULL && JS::detail::ValueUpperExclShiftedNumberTag == JASPEL_WORD_FALSE);
// Another NaN bit pattern could read as a tagged value, so both sides must agree on the one
// pattern that stands for NaN.
static_assert(JS::detail::CanonicalizedNaNBits == JASPEL_WORD_CANONICAL_NAN);
static_assert(offsetof(JaspelCallInfo, slots) == 0, "the inline readers take the frame for its slots");
static_assert(sizeof(JS::Value*) == sizeof(uint64_t*) && offsetof(JaspelCallSlots, vp) == 0);

namespace {

// One shared value stands in for each missing argument. The out setters leave it alone, since
// Holder() finds no holder object in it.
const JS::Value kUndefined = JS::UndefinedValue();

// The value itself, or the content of a by-reference holder (undefined when it is not one).
JS::Value Deref(const JS::Value& v, bool isByRef) {
  // The returned copy is not rooted: a caller that may allocate before it has finished with the
  // value roots it first.
  if (!isByRef) return v;
  if (v.isObject() && JS::GetClass(&v.toObject()) == &kRefClass) return JS::GetReservedSlot(&v.toObject(), 0);
  return JS::UndefinedValue();
}

// Finds the object that the out setters write to, whose slot 0 Deref reads. Null for anything
// else, so setting an out value on an ordinary argument does nothing.
JSObject* Holder(JaspelValue* value) {
  auto* v = reinterpret_cast<JS::Value*>(value);
  if (!v || !v->isObject() || JS::GetClass(&v->toObject()) != &kRefClass) return nullptr;
  return &v->toObject();
}

// Reader texts: frame scratch inside a callback, the result's own scratch for results.
std::string& NextScratch(std::vector<std::unique_ptr<std::string>>& pool, size_t& used) {
  // `used` counts the strings handed out, and the pool only grows. With two strings and `used` at
  // 2 a third is made; once `used` is back at 0, the first is emptied and handed out again, so a
  // pointer to its earlier text no longer holds.
  if (used == pool.size()) pool.push_back(std::make_unique<std::string>());
  std::string& s = *pool[used++];
  s.clear();
  return s;
}

// Inside a callback each text gets a string of its own, so several can be read side by side.
// Outside one a single string serves, and the next read there replaces the last text.
std::string& FrameScratch(JaspelIsolate* e) {
  if (!e->frame) {
    e->looseScratch.clear();
    return e->looseScratch;
  }
  JaspelCallInfo* frame = e->frame;
  // Only the first text of a frame notes the count. With 3 strings in use by outer frames, the
  // mark is 3 and this frame takes the fourth; its later texts leave the mark alone, so it still
  // tells where the frame's strings begin.
  if (!(frame->flags & JaspelCallInfo::kScratch)) {
    frame->scratchMark = e->scratchUsed;
    frame->flags |= JaspelCallInfo::kScratch;
  }
  return NextScratch(e->scratch, e->scratchUsed);
}

// Converts primitives much as JavaScript does: true gives 1, null 0 and "12" gives 12. Objects are
// not converted, so no script's valueOf runs; they give NaN, as undefined and symbols do.
double ReadNumber(JSContext* cx, JS::HandleValue v) {
  if (v.isNumber()) return v.toNumber();
  if (v.isBoolean()) return v.toBoolean() ? 1 : 0;
  if (v.isNull()) return 0;
  // A BigInt beyond 2^53 may lose its low digits here; GetBigIntFromValue keeps them.
  if (v.isBigInt()) return JS::BigIntToNumber(v.toBigInt());
  if (v.isString()) {
    double d;
    if (JS::ToNumber(cx, v, &d)) return d;
    JS_ClearPendingException(cx);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// NaN answers both for a value that is not a Date and for a Date that is itself invalid, so the
// caller cannot tell the two apart. A plain number is not taken as a time.
double ReadDate(JSContext* cx, JS::HandleValue v) {
  double ms = std::numeric_limits<double>::quiet_NaN();
  if (!v.isObject()) return ms;
  JS::RootedObject obj(cx, &v.toObject());
  bool isDate = false;
  if (!JS::ObjectIsDate(cx, obj, &isDate) || !isDate || !js::DateGetMsecSinceEpoch(cx, obj, &ms)) {
    JS_ClearPendingException(cx);
    return std::numeric_limits<double>::quiet_NaN();
  }
  return ms;
}

// The text is put in `out`, and the pointer lasts as long as that string keeps it. An empty string
// gives a non-null pointer with length 0, while null, undefined, objects and symbols give a null
// pointer.
const char* ReadString(JSContext* cx, JS::HandleValue v, std::string& out, int32_t* len) {
  if (len) *len = 0;
  if (v.isString() && JS_StringIsLinear(v.toString())) {  // the usual string: no flattening, so no root
    AppendLinearUtf8(JS_ASSERT_STRING_IS_LINEAR(v.toString()), out);
    if (len) *len = static_cast<int32_t>(out.size());
    return out.c_str();
  }
  if (v.isNullOrUndefined() || v.isObject() || v.isSymbol()) return nullptr;
  // Numbers, booleans and BigInts become their JavaScript text, 12.5 giving "12.5". That makes a
  // new string, and flattening may collect, hence the root. Objects were turned away above, so no
  // script's toString runs here.
  JS::RootedString str(cx, v.isString() ? v.toString() : JS::ToString(cx, v));
  if (!str || !AppendUtf8(cx, str, out)) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  if (len) *len = static_cast<int32_t>(out.size());
  return out.c_str();
}

int64_t ReadBigInt(const JS::Value& v) {
  // A BigInt too wide for 64 bits wraps instead of clamping: 2^64 - 1 reads as -1. An unsigned
  // host value thus keeps its bits, and a cast back to uint64_t restores it.
  if (v.isBigInt()) return JS::ToBigInt64(v.toBigInt());
  if (v.isBoolean()) return v.toBoolean() ? 1 : 0;
  if (v.isNumber()) {
    double d = v.toNumber();
    if (std::isnan(d)) return 0;
    // Casting a double outside the int64_t range is undefined in C++, so both ends clamp first:
    // 1e19 gives the largest int64_t. The literal itself rounds to 2^63, hence `>=`. Inside the
    // range the cast drops the fraction, -3.7 giving -3.
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
  }
  return 0;
}

// Gives 0 for anything but a wrapper, and also for a wrapper whose slots are still unset, so 0
// means "no host object".
intptr_t ReadObject(const JS::Value& v) {
  return v.isObject() && IsWrapper(&v.toObject()) ? WrapperHandle(&v.toObject()) : 0;
}

// A class may be named by one of its objects or by its constructor, so a script can pass either
// where the host wants a type. Anything else is -1, which is no valid class id.
int32_t ReadTypeId(const JS::Value& v) {
  if (!v.isObject()) return -1;
  JSObject* obj = &v.toObject();
  if (IsWrapper(obj)) return WrapperClassId(obj);
  if (IsClassConstructor(obj)) {
    ClassRecord* cls = ClassOfConstructor(obj);
    return cls ? cls->id : -1;
  }
  return -1;
}

// Returns a host handle with a root of its own, so the function outlives the argument or result it
// was read from. If no handle can be made, the host sees null and the script no exception.
JaspelFunction* ReadFunction(JSContext* cx, JaspelIsolate* e, const JS::Value& v) {
  if (!v.isObject() || !JS::IsCallable(&v.toObject())) return nullptr;
  EnterEngine enter(e);
  JS::RootedObject fn(cx, &v.toObject());
  JaspelFunction* h = FunctionHandle(e, fn);
  if (!h) JS_ClearPendingException(cx);
  return h;
}

// Takes any object, functions and wrappers included, where ReadFunction wants a callable one. The
// realm is entered before the handle is made, as the caller may be outside any callback.
JaspelObject* ReadJSObject(JSContext* cx, JaspelIsolate* e, const JS::Value& v) {
  if (!v.isObject()) return nullptr;
  EnterEngine enter(e);
  JS::RootedObject obj(cx, &v.toObject());
  JaspelObject* h = ObjectHandle(e, obj);
  if (!h) JS_ClearPendingException(cx);
  return h;
}

// Copies the bytes out, because the engine may move or release a buffer's memory once script runs
// or a collection happens. A view gives just its own window: a Uint8Array of 4 bytes at offset 8
// yields those 4.
const void* ReadArrayBuffer(const JS::Value& v, std::string& out, int32_t* len) {
  if (len) *len = 0;
  if (!v.isObject()) return nullptr;
  JSObject* obj = &v.toObject();
  JS::AutoCheckCannotGC nogc;
  bool shared = false;
  const uint8_t* data = nullptr;
  size_t n = 0;
  if (JS::IsArrayBufferObject(obj)) {
    uint8_t* d = nullptr;
    JS::GetArrayBufferLengthAndData(obj, &n, &shared, &d);
    data = d;
  } else if (JS_IsArrayBufferViewObject(obj)) {
    n = JS_GetArrayBufferViewByteLength(obj);
    data = static_cast<const uint8_t*>(JS_GetArrayBufferViewData(obj, &shared, nogc));
  } else {
    return nullptr;
  }
  // `out` comes from the scratch pool already emptied, so an empty buffer leaves it empty: a
  // non-null pointer with length 0, unlike the null for a value that is no buffer.
  if (data && n) out.assign(reinterpret_cast<const char*>(data), n);
  if (len) *len = static_cast<int32_t>(out.size());
  return out.data();
}

// Makes the JS form of each host value kind.
bool MakeString(JSContext* cx, const char* s, int32_t len, JS::MutableHandleValue out) {
  // A null pointer becomes JavaScript null, not an empty string; a real pointer with a length of 0
  // or below becomes the empty string.
  if (!s) {
    out.setNull();
    return true;
  }
  JSString* str = NewStringUtf8(cx, s, static_cast<size_t>(len > 0 ? len : 0));
  if (!str) return false;
  out.setString(str);
  return true;
}

bool MakeBigInt(JSContext* cx, int64_t n, JS::MutableHandleValue out) {
  JS::BigInt* b = JS::NumberToBigInt(cx, n);
  if (!b) return false;
  out.setBigInt(b);
  return true;
}

bool MakeBigUInt(JSContext* cx, uint64_t n, JS::MutableHandleValue out) {
  JS::BigInt* b = JS::NumberToBigInt(cx, n);
  if (!b) return false;
  out.setBigInt(b);
  return true;
}

bool MakeDate(JSContext* cx, double ms, JS::MutableHandleValue out) {
  // TimeClip drops fractions of a millisecond and turns NaN or a time more than 8.64e15 ms from
  // 1970 into an invalid Date, so a bad time is no failure.
  JSObject* d = JS::NewDateObject(cx, JS::TimeClip(ms));
  if (!d) return false;
  out.setObject(*d);
  return true;
}

bool MakeArrayBuffer(JSContext* cx, const void* bytes, int32_t len, JS::MutableHandleValue out) {
  size_t n = static_cast<size_t>(len > 0 ? len : 0);
  JSObject* buf = JS::NewArrayBuffer(cx, n);
  if (!buf) return false;
  // The bytes are copied, so the host may reuse its memory at once. Null `bytes` with a positive
  // length gives a buffer of that size filled with zeros.
  if (n && bytes) {
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    std::memcpy(JS::GetArrayBufferData(buf, &shared, nogc), bytes, n);
  }
  out.setObject(*buf);
  return true;
}

JS::Value* ArgValue(JaspelValue* value) { return reinterpret_cast<JS::Value*>(value); }

// Builds a value with `make` and stores it as the current call's result.
// The makers set `out` only on success, so they write straight into the rooted result slot.
template <typename F>
void SetReturn(JaspelCallInfo* info, F&& make) {
  if (!info) return;
  // On failure the engine's exception stays pending and the frame is only marked, for the call to
  // settle after its callback. SetOut and Push clear theirs instead, as they may run with no
  // script waiting.
  if (!make(Cx(), info->Result())) info->Fail();
}

// Builds a value with `make` and writes it into a by-reference holder.
template <typename F>
void SetOut(JaspelIsolate* e, JaspelValue* value, F&& make) {
  JSObject* holder = Holder(value);
  if (!e || !holder) return;
  JSContext* cx = Cx();
  EnterEngine enter(e);
  // Rooted before `make` runs, which may allocate and move the holder; the raw pointer above must
  // not be used after that.
  JS::RootedObject h(cx, holder);
  JS::RootedValue v(cx);
  // When the value cannot be made, the holder keeps its earlier content.
  if (make(cx, &v)) JS::SetReservedSlot(h, 0, v);
  else JS_ClearPendingException(cx);
}

// Builds a value with `make` and appends it to the function's pending arguments.
template <typename F>
void Push(JaspelFunction* fn, F&& make) {
  if (!fn) return;
  GcStressPoint();
  JSContext* cx = Cx();
  EnterEngine enter(fn->engine);
  JS::RootedValue v(cx);
  // The value is made in the function's own realm and waits in fn->args, which is rooted, until
  // InvokeJSFunction takes it or ClearJSFunctionArguments drops it.
  if (!make(cx, &v)) {
    JS_ClearPendingException(cx);
    v.setUndefined();  // keep the positions of later arguments
  }
  if (!fn->args.append(v)) Log(LogLevel::Error, "PushForJSFunction: out of memory");
}

// A missing result reads as undefined, so the readers that use it without a null test give their
// usual answer for no value: 0, or -1 for a type id.
JS::Value ResultValue(JaspelResult* r) { return r ? r->value.get() : JS::UndefinedValue(); }

// Numbers of another kind and by-reference holders: out of line, the usual number reads none of it.
[[gnu::noinline]] double NumberFromValueSlow(JaspelValue* value, bool isByRef) {
  JS::RootedValue v(Cx(), value ? Deref(*ArgValue(value), isByRef) : JS::UndefinedValue());
  return ReadNumber(Cx(), v);
}

}  // namespace

extern "C" {

// ---- arguments ----
JaspelValue* GetArgumentValue(JaspelCallInfo* info, int32_t index) {
  // A missing argument is undefined, as it is in JavaScript, so GetArgumentType reports
  // JASPEL_NULL_OR_UNDEFINED for it. JASPEL_INVALID is kept for a null value pointer.
  if (!info || index < 0 || index >= info->slots.argc)
    return reinterpret_cast<JaspelValue*>(const_cast<JS::Value*>(&kUndefined));
  return reinterpret_cast<JaspelValue*>(info->Argument(index));
}

int32_t GetArgumentType(JaspelIsolate* e, JaspelCallInfo* info, int32_t index, bool isByRef) {
  return GetJsValueType(e, GetArgumentValue(info, index), isByRef);
}

int32_t GetJsValueType(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  if (!value) return JASPEL_INVALID;
  if (!isByRef) {  // the usual kinds without a call
    const JS::Value& v = *ArgValue(value);
    if (v.isNumber()) return JASPEL_NUMBER;
    if (v.isString()) return JASPEL_STRING;
  }
  return KindOf(Cx(), Deref(*ArgValue(value), isByRef));
}

double GetNumberFromValue(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  if (value && !isByRef && ArgValue(value)->isNumber()) [[likely]]
    return ArgValue(value)->toNumber();  // no rooting needed
  // A null pointer also ends here: it reads as undefined and gives NaN.
  return NumberFromValueSlow(value, isByRef);
}

double GetDateFromValue(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  JS::RootedValue v(Cx(), value ? Deref(*ArgValue(value), isByRef) : JS::UndefinedValue());
  return ReadDate(Cx(), v);
}

const char* GetStringFromValue(JaspelIsolate* e, JaspelValue* value, int32_t* len, bool isByRef) {
  if (len) *len = 0;
  if (!e || !value) return nullptr;
  // An argument slot is rooted by the call itself; a holder's content is not.
  if (!isByRef) return ReadString(Cx(), JS::HandleValue::fromMarkedLocation(ArgValue(value)), FrameScratch(e), len);
  JS::RootedValue v(Cx(), Deref(*ArgValue(value), isByRef));
  return ReadString(Cx(), v, FrameScratch(e), len);
}

bool GetBooleanFromValue(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  if (!value) return false;
  JS::RootedValue v(Cx(), Deref(*ArgValue(value), isByRef));
  // JavaScript truthiness: 0, NaN, null, undefined and the empty string are false, while "0" and
  // ordinary objects are true. No script runs and it cannot fail.
  return JS::ToBoolean(v);
}

bool ValueIsBigInt(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  // Tests the kind without converting: the number 5 is false here, though GetBigIntFromValue would
  // read it as 5.
  return value && Deref(*ArgValue(value), isByRef).isBigInt();
}

int64_t GetBigIntFromValue(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  return value ? ReadBigInt(Deref(*ArgValue(value), isByRef)) : 0;
}

intptr_t GetObjectFromValue(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  return value ? ReadObject(Deref(*ArgValue(value), isByRef)) : 0;
}

int32_t GetTypeIdFromValue(JaspelIsolate*, JaspelValue* value, bool isByRef) {
  return value ? ReadTypeId(Deref(*ArgValue(value), isByRef)) : -1;
}

JaspelFunction* GetFunctionFromValue(JaspelIsolate* e, JaspelValue* value, bool isByRef) {
  if (!e || !value) return nullptr;
  JS::RootedValue v(Cx(), Deref(*ArgValue(value), isByRef));
  return ReadFunction(Cx(), e, v);
}

JaspelObject* GetJSObjectFromValue(JaspelIsolate* e, JaspelValue* value, bool isByRef) {
  if (!e || !value) return nullptr;
  JS::RootedValue v(Cx(), Deref(*ArgValue(value), isByRef));
  return ReadJSObject(Cx(), e, v);
}

const void* GetArrayBufferFromValue(JaspelIsolate* e, JaspelValue* value, int32_t* len, bool isByRef) {
  if (len) *len = 0;
  if (!e || !value) return nullptr;
  return ReadArrayBuffer(Deref(*ArgValue(value), isByRef), FrameScratch(e), len);
}

// ---- entries of a script object ----
int32_t VisitObjectEntries(JaspelIsolate* e, JaspelValue* value, bool isByRef, JaspelEntryVisitor visit, void* context,
                           const char** error, int32_t* errorLen) {
  // Shared by all calls, so an error text holds only until the next failing visit and must be
  // copied if it is kept longer.
  static std::string failure;
  if (error) *error = nullptr;
  if (errorLen) *errorLen = 0;
  if (!e || !value || !visit) return 0;
  JSContext* cx = Cx();
  JS::RootedValue v(cx, Deref(*ArgValue(value), isByRef));
  const int32_t kind = KindOf(cx, v);
  // The return value has three meanings: 0 when there is nothing to list (a primitive, function,
  // wrapper, Date or buffer), 1 when entries were listed, even if the visitor stopped early, and
  // -1 when reading failed. Entries given before a failure have already reached the visitor.
  if (kind != JASPEL_JS_OBJECT && kind != JASPEL_ARRAY) return 0;
  JS::RootedObject obj(cx, &v.toObject());
  JS::RootedValue key(cx), item(cx);
  auto fail = [&] {
    failure = TakeException(cx);
    if (error) *error = failure.c_str();
    if (errorLen) *errorLen = static_cast<int32_t>(failure.size());
    return -1;
  };
  // The visitor gets the same two addresses each time and the next entry overwrites them, so it
  // must read what it needs before it returns. Returning false ends the visit.
  auto give = [&] {
    return visit(context, reinterpret_cast<JaspelValue*>(key.address()),
                 reinterpret_cast<JaspelValue*>(item.address()));
  };
  if (kind == JASPEL_ARRAY) {  // every index below the length, a hole as undefined
    uint32_t length = 0;
    // The length is read once. If the visitor shortens the array, the lost places read as
    // undefined; elements it adds at the end are not visited.
    if (!JS::GetArrayLength(cx, obj, &length)) return fail();
    for (uint32_t i = 0; i < length; ++i) {
      key.setNumber(i);
      if (!JS_GetElement(cx, obj, i, &item)) return fail();
      if (!give()) return 1;
    }
    return 1;
  }
  bool isMap = false;
  // KindOf has no kind for a Map, so it is looked for here. Its keys reach the visitor with their
  // own kind, a number staying a number, while a plain object's keys are given as text.
  if (!JS::IsMapObject(cx, obj, &isMap)) return fail();
  if (isMap) {
    JS::RootedValue entries(cx);
    if (!JS::MapEntries(cx, obj, &entries)) return fail();
    JS::ForOfIterator it(cx);
    if (!it.init(entries)) return fail();
    JS::RootedValue entry(cx);
    for (;;) {
      bool done = false;
      if (!it.next(&entry, &done)) return fail();
      if (done) return 1;
      if (!entry.isObject()) return 1;
      JS::RootedObject pair(cx, &entry.toObject());
      if (!JS_GetElement(cx, pair, 0, &key) || !JS_GetElement(cx, pair, 1, &item)) return fail();
      if (!give()) return 1;
    }
  }
  JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
  // The keys are listed before the first visit, but each value is read when its turn comes, so a
  // getter runs then and may fail part way through.
  if (!JS_Enumerate(cx, obj, &ids)) return fail();
  for (size_t i = 0; i < ids.length(); ++i) {
    if (ids[i].isSymbol()) continue;
    if (!JS_IdToValue(cx, ids[i], &key)) return fail();
    if (!key.isString()) {  // an index: its text
      JSString* text = JS::ToString(cx, key);
      if (!text) return fail();
      key.setString(text);
    }
    if (!JS_GetPropertyById(cx, obj, ids[i], &item)) return fail();
    if (!give()) return 1;
  }
  return 1;
}

int32_t VisitResultEntries(JaspelResult* r, JaspelEntryVisitor visit, void* context, const char** error,
                           int32_t* errorLen) {
  if (error) *error = nullptr;
  if (errorLen) *errorLen = 0;
  if (!r) return 0;
  // A root of its own keeps the value alive and in place even if the visitor resets the result or
  // calls the same function again.
  JS::RootedValue v(Cx(), ResultValue(r));
  return VisitObjectEntries(r->engine, reinterpret_cast<JaspelValue*>(v.address()), false, visit, context, error,
                            errorLen);
}

// ---- results of the current host callback ----
void ReturnClass(JaspelIsolate* e, JaspelCallInfo* info, int32_t classId) {
  SetReturn(info, [&](JSContext*, JS::MutableHandleValue out) {
    ClassRecord* cls = e ? ClassById(e, classId) : nullptr;
    // An unknown class id gives undefined instead of failing the call.
    if (cls) out.setObject(**cls->ctor);
    else out.setUndefined();
    return true;
  });
}

void ReturnObject(JaspelIsolate* e, JaspelCallInfo* info, int32_t classId, intptr_t self) {
  if (!e || !info) return;
  // Goes through the wrapper cache, so a handle that scripts already hold under this class comes
  // back as the same object. Handle 0 or an unknown class becomes null.
  if (!WrapObject(e, classId, self, info->Result())) info->Fail();
}

void ReturnNumber(JaspelIsolate*, JaspelCallInfo* info, double number) {
  // Needs no allocation, so it cannot fail. Each Return function writes the same slot, and the
  // last one called in a callback decides the result.
  if (info) info->Result().setNumber(number);
}

void ReturnString(JaspelIsolate*, JaspelCallInfo* info, const char* str, int32_t len) {
  SetReturn(info, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeString(cx, str, len, out); });
}

void ReturnBigInt(JaspelIsolate*, JaspelCallInfo* info, int64_t number) {
  SetReturn(info, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeBigInt(cx, number, out); });
}

void ReturnBigUInt(JaspelIsolate*, JaspelCallInfo* info, uint64_t number) {
  SetReturn(info, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeBigUInt(cx, number, out); });
}

void ReturnArrayBuffer(JaspelIsolate*, JaspelCallInfo* info, const void* bytes, int32_t len) {
  SetReturn(info, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeArrayBuffer(cx, bytes, len, out); });
}

void ReturnBoolean(JaspelIsolate*, JaspelCallInfo* info, bool b) {
  if (info) info->Result().setBoolean(b);
}

void ReturnDate(JaspelIsolate*, JaspelCallInfo* info, double ms) {
  SetReturn(info, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeDate(cx, ms, out); });
}

void ReturnNull(JaspelIsolate*, JaspelCallInfo* info) {
  if (info) info->Result().setNull();
}

void ReturnFunction(JaspelIsolate*, JaspelCallInfo* info, JaspelFunction* function) {
  if (!info) return;
  if (function) info->Result().setObject(*function->function);
  else info->Result().setNull();
}

void ReturnJSObject(JaspelIsolate*, JaspelCallInfo* info, JaspelObject* object) {
  if (!info) return;
  if (object) info->Result().setObject(*object->object);
  else info->Result().setNull();
}

void ReturnHostsideFunctionCallback(JaspelIsolate* e, JaspelCallInfo* info, JaspelFunctionCallback callback,
                                    int64_t data) {
  if (!e || !callback) return;
  SetReturn(info, [&](JSContext*, JS::MutableHandleValue out) {
    // With kNoReceiver the function takes no host object as `this`, so scripts can store it and
    // call it freely.
    JSObject* fn = NewHostFunction(e, "", HostCallback{callback}, data, kNoReceiver);
    if (!fn) return false;
    out.setObject(*fn);
    return true;
  });
}

void ReturnHostsideMethodCallback(JaspelIsolate* e, JaspelCallInfo* info, JaspelFunctionCallback callback,
                                  int64_t data, int32_t classId) {
  ClassRecord* cls = e ? ClassById(e, classId) : nullptr;
  // An unknown class leaves the result slot as it was: without the class there is no telling which
  // receivers to accept.
  if (!cls || !callback) return;
  SetReturn(info, [&](JSContext*, JS::MutableHandleValue out) {
    // The receiver rule comes from the class: for an ordinary one its own wrappers, for an
    // interface any host object.
    JSObject* fn = NewHostFunction(e, "", HostCallback{callback}, data, ReceiverClass(cls, false));
    if (!fn) return false;
    out.setObject(*fn);
    return true;
  });
}

void ThrowException(JaspelIsolate* e, const char* message, int32_t len) {
  if (!e) return;
  std::string text = message ? std::string(message, static_cast<size_t>(len > 0 ? len : 0)) : std::string();
  if (!e->frame) {
    Log(LogLevel::Warning, "ThrowException outside a host callback: " + text);
    return;
  }
  // Nothing is thrown yet: the text waits in the frame until the callback is done, so host code
  // goes on after this call and should return soon. A second call in the same frame replaces the
  // first text.
  e->frame->SetThrown(std::move(text));
}

// ---- out values ----
void SetNumberToOutValue(JaspelIsolate* e, JaspelValue* value, double number) {
  SetOut(e, value, [&](JSContext*, JS::MutableHandleValue out) {
    out.setNumber(number);
    return true;
  });
}

void SetDateToOutValue(JaspelIsolate* e, JaspelValue* value, double ms) {
  SetOut(e, value, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeDate(cx, ms, out); });
}

void SetStringToOutValue(JaspelIsolate* e, JaspelValue* value, const char* str, int32_t len) {
  SetOut(e, value, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeString(cx, str, len, out); });
}

void SetNullToOutValue(JaspelIsolate* e, JaspelValue* value) {
  SetOut(e, value, [&](JSContext*, JS::MutableHandleValue out) {
    out.setNull();
    return true;
  });
}

void SetBooleanToOutValue(JaspelIsolate* e, JaspelValue* value, bool b) {
  SetOut(e, value, [&](JSContext*, JS::MutableHandleValue out) {
    out.setBoolean(b);
    return true;
  });
}

void SetBigIntToOutValue(JaspelIsolate* e, JaspelValue* value, int64_t number) {
  SetOut(e, value, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeBigInt(cx, number, out); });
}

void SetBigUIntToOutValue(JaspelIsolate* e, JaspelValue* value, uint64_t number) {
  SetOut(e, value, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeBigUInt(cx, number, out); });
}

void SetObjectToOutValue(JaspelIsolate* e, JaspelValue* value, int32_t classId, intptr_t self) {
  SetOut(e, value, [&](JSContext*, JS::MutableHandleValue out) { return WrapObject(e, classId, self, out); });
}

void SetArrayBufferToOutValue(JaspelIsolate* e, JaspelValue* value, const void* bytes, int32_t len) {
  SetOut(e, value, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeArrayBuffer(cx, bytes, len, out); });
}

// ---- calling JS ----
void PushNullForJSFunction(JaspelFunction* fn) {
  Push(fn, [](JSContext*, JS::MutableHandleValue out) {
    out.setNull();
    return true;
  });
}

void PushNumberForJSFunction(JaspelFunction* fn, double number) {
  Push(fn, [&](JSContext*, JS::MutableHandleValue out) {
    out.setNumber(number);
    return true;
  });
}

void PushDateForJSFunction(JaspelFunction* fn, double ms) {
  Push(fn, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeDate(cx, ms, out); });
}

void PushBooleanForJSFunction(JaspelFunction* fn, bool b) {
  Push(fn, [&](JSContext*, JS::MutableHandleValue out) {
    out.setBoolean(b);
    return true;
  });
}

void PushBigIntForJSFunction(JaspelFunction* fn, int64_t number) {
  Push(fn, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeBigInt(cx, number, out); });
}

void PushBigUIntForJSFunction(JaspelFunction* fn, uint64_t number) {
  Push(fn, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeBigUInt(cx, number, out); });
}

void PushStringForJSFunction(JaspelFunction* fn, const char* str, int32_t len) {
  Push(fn, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeString(cx, str, len, out); });
}

void PushObjectForJSFunction(JaspelFunction* fn, int32_t classId, intptr_t self) {
  Push(fn, [&](JSContext*, JS::MutableHandleValue out) { return WrapObject(fn->engine, classId, self, out); });
}

// The function itself is stored among the rooted arguments, not the handle, so `arg` may be
// released before the call is made.
void PushJSFunctionForJSFunction(JaspelFunction* fn, JaspelFunction* arg) {
  Push(fn, [&](JSContext*, JS::MutableHandleValue out) {
    if (arg) out.setObject(*arg->function);
    else out.setNull();
    return true;
  });
}

void PushJSObjectForJSFunction(JaspelFunction* fn, JaspelObject* arg) {
  Push(fn, [&](JSContext*, JS::MutableHandleValue out) {
    if (arg) out.setObject(*arg->object);
    else out.setNull();
    return true;
  });
}

void PushArrayBufferForJSFunction(JaspelFunction* fn, const void* bytes, int32_t len) {
  Push(fn, [&](JSContext* cx, JS::MutableHandleValue out) { return MakeArrayBuffer(cx, bytes, len, out); });
}

JaspelResult* InvokeJSFunction(JaspelFunction* fn, bool hasResult) {
  if (!fn) return nullptr;
  JSContext* cx = Cx();
  try {
    EnterEngine enter(fn->engine);
    // Take the arguments first: the call may push for a nested call of the same function.
    JS::RootedValueVector args(cx);
    if (!args.appendAll(fn->args.get())) {
      // The arguments go even when the call cannot be made, or the next call would start with
      // them.
      fn->args.clear();
      fn->lastException = "out of memory";
      return nullptr;
    }
    fn->args.clear();
    JS::RootedValue callee(cx, JS::ObjectValue(*fn->function));
    JS::RootedValue rval(cx);
    // The function is called with `this` undefined. An exception it throws ends here as text in
    // the handle's own lastException, not the engine's, and does not reach a script further out.
    if (!JS::Call(cx, JS::UndefinedHandleValue, callee, JS::HandleValueArray(args), &rval)) {
      fn->lastException = TakeException(cx);
      return nullptr;
    }
    // The result is part of the function handle, so the pointer is the same for each call, and the
    // next successful call replaces its value and reuses its texts. Without hasResult the value is
    // dropped, so the handle does not keep it alive.
    fn->result.value = hasResult ? rval.get() : JS::UndefinedValue();
    fn->result.scratchUsed = 0;
    return &fn->result;
  } catch (...) {
    // A C++ exception must not cross the C interface into the host, so it is turned into a null
    // return with a text.
    fn->lastException = "InvokeJSFunction: host failure";
    return nullptr;
  }
}

const char* GetFunctionLastExceptionInfo(JaspelFunction* fn, int32_t* len) {
  if (!fn) {
    if (len) *len = 0;
    return "";
  }
  // A call that succeeds does not clear the text, so read it only after InvokeJSFunction has
  // returned null.
  if (len) *len = static_cast<int32_t>(fn->lastException.size());
  return fn->lastException.c_str();
}

void ClearJSFunctionArguments(JaspelFunction* fn) {
  if (fn) fn->args.clear();
}

void ReleaseJSFunction(JaspelIsolate* e, JaspelFunction* fn) {
  if (e) ReleaseFunctionHandle(e, fn);
}

void ReleaseJSObject(JaspelIsolate* e, JaspelObject* obj) {
  if (e) ReleaseObjectHandle(e, obj);
}

// ---- reading a result ----
int32_t GetResultType(JaspelResult* r) {
  if (!r) return JASPEL_INVALID;
  EnterEngine enter(r->engine);
  return KindOf(Cx(), ResultValue(r));
}

double GetNumberFromResult(JaspelResult* r) {
  if (!r) return std::numeric_limits<double>::quiet_NaN();
  // Results are often read outside any callback, when no realm is entered; converting a string may
  // allocate or raise an exception, which needs one.
  EnterEngine enter(r->engine);
  JS::RootedValue v(Cx(), ResultValue(r));
  return ReadNumber(Cx(), v);
}

double GetDateFromResult(JaspelResult* r) {
  if (!r) return std::numeric_limits<double>::quiet_NaN();
  EnterEngine enter(r->engine);
  JS::RootedValue v(Cx(), ResultValue(r));
  return ReadDate(Cx(), v);
}

const char* GetStringFromResult(JaspelResult* r, int32_t* len) {
  if (len) *len = 0;
  if (!r) return nullptr;
  EnterEngine enter(r->engine);
  JS::RootedValue v(Cx(), ResultValue(r));
  // The text belongs to the result, not to a callback frame, so several texts can be held together
  // until the result is reset or its function is called again.
  return ReadString(Cx(), v, NextScratch(r->scratch, r->scratchUsed), len);
}

bool GetBooleanFromResult(JaspelResult* r) {
  if (!r) return false;
  JS::RootedValue v(Cx(), ResultValue(r));
  return JS::ToBoolean(v);
}

bool ResultIsBigInt(JaspelResult* r) { return r && ResultValue(r).isBigInt(); }

int64_t GetBigIntFromResult(JaspelResult* r) { return ReadBigInt(ResultValue(r)); }

intptr_t GetObjectFromResult(JaspelResult* r) { return ReadObject(ResultValue(r)); }

int32_t GetTypeIdFromResult(JaspelResult* r) { return ReadTypeId(ResultValue(r)); }

// The handle does not depend on the result: it stays good after ResetResult and is given back with
// ReleaseJSFunction.
JaspelFunction* GetFunctionFromResult(JaspelResult* r) {
  if (!r) return nullptr;
  JS::RootedValue v(Cx(), ResultValue(r));
  return ReadFunction(Cx(), r->engine, v);
}

JaspelObject* GetJSObjectFromResult(JaspelResult* r) {
  if (!r) return nullptr;
  JS::RootedValue v(Cx(), ResultValue(r));
  return ReadJSObject(Cx(), r->engine, v);
}

const void* GetArrayBufferFromResult(JaspelResult* r, int32_t* len) {
  if (len) *len = 0;
  if (!r) return nullptr;
  // The raw value needs no root: taking a scratch string and copying the bytes use only C++
  // memory, so nothing can collect in between.
  return ReadArrayBuffer(ResultValue(r), NextScratch(r->scratch, r->scratchUsed), len);
}

}  // extern "C"
