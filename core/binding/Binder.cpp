/*
 * Turns declarations of host types into records through which script calls and reflection lookups
 * run. A declaration gathers constructors, methods, properties and fields; Finish joins them into
 * one ClassRecord, prepares the matching shortcuts and, unless the record is for reflection only,
 * creates the engine callbacks. On a script call a runner builds a CallFrame, fetches the receiver
 * of an instance member and runs a form, which Dispatch chooses where there are overloads.
 * Reflection declarations wait as function pointers until a lookup resolves them. Finished records
 * are never removed, because callbacks hold raw pointers into them.
 */
#include "core/binding/Binder.h"

#include "core/binding/StackTrace.h"

#include <cstddef>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/binding/Trampolines.h"
#include "core/binding/TypeExtensions.h"

namespace Jaspel::bind {

// Counts the leading parameters that a caller must give. It stops at the first optional or
// variadic one, so (a, b optional, c) gives 1 although c is not marked optional.
size_t FormRecord::Required() const {
    size_t n = 0;
    while (n < params.size() && !params[n].optional && !params[n].isParams) ++n;
    return n;
}

bool FormRecord::Accepts(int32_t argc) const {
    // Refused before the cast: as a size_t a negative count would be huge and would pass the test
    // of a form with a tail.
    if (argc < 0) return false;
    const size_t n = static_cast<size_t>(argc);
    // A tail removes the upper limit. One required and one optional parameter accept 1 or 2
    // arguments; with a tail after them, 3 and more fit as well.
    if (HasParams()) return n >= Required();
    return n >= Required() && n <= params.size();
}

// True when there is nothing to choose: one form, with every parameter required. Dispatch then
// skips matching, so a form with an optional parameter or a tail must not count as single, because
// its call depends on how many arguments came.
bool MemberRecord::SingleSignature() const {
    return forms.size() == 1 && forms[0].Required() == forms[0].params.size();
}

// A static and an instance member may share a name, so the search needs both; null when there is
// no such member.
const MemberRecord* ClassRecord::Find(const std::string& name, bool isStatic) const {
    for (const MemberRecord& m : members)
        if (m.name == name && m.isStatic == isStatic) return &m;
    return nullptr;
}

namespace {
// Replaces the elements of a script array with those of a host array.
constexpr char kFiller[] =
    "(target, values) => {\n"
    "  target.length = 0;\n"
    "  for (let i = 0, n = values.Length; i < n; i++) target.push(values.get_Item(i));\n"
    "}";
}  // namespace

namespace detail {

// Gives the script array behind an argument, or null when the argument is of another kind, such as
// a host list passed directly.
std::shared_ptr<JSObject> FilledScriptArray(EnvBinding& env, JaspelValue* v) {
    if (ArgumentReader::Kind(env.Isolate(), v, false) != JsValueType::Array) return nullptr;
    JaspelObject* p = ArgumentReader::JSObject(env.Isolate(), v, false);
    return p ? env.JSObjects().GetOrCreateJSObject(p, env) : nullptr;
}

void FillScriptArray(EnvBinding& env, const std::shared_ptr<JSObject>& target, const HostObject& values) {
    // Made for each fill: a script array given for a host list is the rare case.
    JaspelResult* result = ::Eval(env.Isolate(), kFiller, static_cast<int32_t>(sizeof kFiller - 1), "filled-argument");
    // Thrown before the guard below exists, so ResetResult is never called with a null result.
    if (!result) {
        int32_t len = 0;
        const char* text = GetLastExceptionInfo(env.Isolate(), &len);
        throw JsException(text ? std::string(text, static_cast<size_t>(len)) : std::string("script error"));
    }
    // Resets the result on every way out, also when the conversion or the filler throws. It is
    // declared before `filler` and so runs after `filler` is destroyed.
    struct Reset {
        JaspelResult* r;
        ~Reset() { ResetResult(r); }
    } reset{result};
    auto filler = Translate<std::shared_ptr<GenericDelegate>>::Get<ResultReader>(env, result, false);
    if (!filler) throw InvalidOperationException("the filler of script arrays is not a function");
    // The filler empties and refills the same array, so script code that already holds it sees the
    // new elements.
    filler->Action(target, values);
}

}  // namespace detail

// Tries the sources in order: a boxed zero or empty string for the basic kinds, the record's
// makeZero, the zero of an enum, and last a constructor. Without makeZero, an abstract class, or
// one whose constructors all have parameters, even optional ones, ends in the exception.
HostObject NewDefaultInstance(const TypeInfo* type) {
    if (!type) throw ArgumentNullException("type");
    switch (type->kind) {
        case TypeKind::Bool: return HostObject::Box<bool>(false);
        case TypeKind::Char: return HostObject::Box<char16_t>(0);
        case TypeKind::SByte: return HostObject::Box<int8_t>(0);
        case TypeKind::Byte: return HostObject::Box<uint8_t>(0);
        case TypeKind::Int16: return HostObject::Box<int16_t>(0);
        case TypeKind::UInt16: return HostObject::Box<uint16_t>(0);
        case TypeKind::Int32: return HostObject::Box<int32_t>(0);
        case TypeKind::UInt32: return HostObject::Box<uint32_t>(0);
        case TypeKind::Int64: return HostObject::Box<int64_t>(0);
        case TypeKind::UInt64: return HostObject::Box<uint64_t>(0);
        case TypeKind::Double: return HostObject::Box<double>(0);
        case TypeKind::Float: return HostObject::Box<float>(0);
        case TypeKind::String: return HostObject::Box<std::string>(std::string());
        // The default of a nullable is the absence of a value, so the result is an empty object
        // and not a boxed zero.
        case TypeKind::Nullable: return {};
        default: break;
    }
    // The reflection declaration comes first, as the lookup can build its record on demand.
    // Failing that, the finished records are searched, which also finds a type that has only a
    // static wrapper.
    const ClassRecord* rec = FindReflected(type);
    if (!rec)
        for (const ClassRecord* r : AllRecords())
            if (r->type == type) {
                rec = r;
                break;
            }
    if (rec && rec->makeZero) return rec->makeZero();
    if (type->kind == TypeKind::Enum) return ::Jaspel::detail::BoxBytes(type, nullptr);  // its zero
    if (rec && !type->isAbstract && rec->ctorKind == ConstructorKind::Forms)
        for (const FormRecord& f : rec->ctors)
            if (f.params.empty()) {
                std::vector<HostObject> none;
                return f.invoke(f, HostObject(), none);
            }
    throw InvalidOperationException("no parameterless constructor is declared for " + type->name);
}

// Walks the members in the order in which Finish filled the two callback lists, with one counter
// for each list. Methods A and B followed by field x use methodCallbacks[0], methodCallbacks[1]
// and accessorCallbacks[0]. A reflection-only record has no callbacks, so one with members must
// not be passed here.
TypeRegisterInfo ClassRecord::GetRegisterInfo() const {
    TypeRegisterInfo info;
    info.BlittableCopy = copied;
    info.Constructor = ctorCallback;
    size_t method = 0, accessor = 0;
    for (const MemberRecord& m : members) {
        if (m.kind == MemberKind::Method) {
            info.AddMethod({m.name, m.isStatic, false}, methodCallbacks[method++]);
        } else {
            const auto& [get, set] = accessorCallbacks[accessor++];
            info.AddProperty(m.name, {m.isStatic, get, set});
        }
    }
    return info;
}

namespace {

std::mutex& RecordsLock() {
    static std::mutex m;
    return m;
}
// Records are held by pointer so that their addresses stay the same when the vector grows;
// callback contexts and the references returned by Finish depend on that.
std::vector<std::unique_ptr<ClassRecord>>& Records() {
    static auto* r = new std::vector<std::unique_ptr<ClassRecord>>();  // lives for the process
    return *r;
}

void Raise(JaspelIsolate* iso, const std::string& text) {
    ThrowException(iso, text.data(), static_cast<int32_t>(text.size()));
}

constexpr size_t kInlineArgs = 8;

// The per-position caches of the arguments given (default-constructing all eight cost more than most
// matches).
class ArgCaches {
public:
    // Up to eight caches are built in place in raw storage, and nine or more go to the heap. Only
    // the first n inline slots hold objects, so the destructor must use the same n.
    explicit ArgCaches(size_t n) : n_(n) {
        if (n > kInlineArgs) {
            heap_.resize(n);
            data_ = heap_.data();
        } else {
            data_ = reinterpret_cast<ArgCache*>(inline_);
            std::uninitialized_value_construct_n(data_, n);
        }
    }
    ~ArgCaches() {
        // An empty vector means the inline storage is in use, whose objects need explicit
        // destruction; the vector destroys its own.
        if (heap_.empty()) std::destroy_n(data_, n_);
    }
    // `data_` may point into this very object, so a member-wise copy would point into the source.
    ArgCaches(const ArgCaches&) = delete;
    ArgCaches& operator=(const ArgCaches&) = delete;
    ArgCache* data() { return data_; }

private:
    alignas(ArgCache) unsigned char inline_[kInlineArgs * sizeof(ArgCache)];
    std::vector<ArgCache> heap_;
    ArgCache* data_;
    size_t n_;
};

// A one-argument call of a kind the table answers: the form is called without testing any. False when
// the table cannot answer (no table, or a native object); `matched` says whether a form fitted.
// No kind test runs, so nothing is converted ahead: the form reads its argument without a cache.
bool DispatchOneArg(const std::vector<FormRecord>& forms, const MemberRecord& member, CallFrame& f, bool& matched) {
    JaspelValue* value = JaspelArgument(f.info, 0);
    const JsValueType kind = ArgumentReader::Kind(f.isolate, value, false);
    // The kind alone cannot settle a native object: its type has to be compared too, so it goes
    // back to full matching.
    if (kind == JsValueType::NativeObject || kind == JsValueType::Invalid) return false;
    // The position of the kind's bit is the table index: a kind with the value 8 has three
    // trailing zeros and reads oneArgForm[3].
    const auto bit = static_cast<size_t>(std::countr_zero(static_cast<uint32_t>(kind)));
    const int form = bit < MemberRecord::kKinds ? member.oneArgForm[bit] : -1;
    matched = form >= 0;
    // True here means answered, not matched: the caller then skips full matching, which would find
    // no form either.
    if (!matched) return true;
    // The address of a local is enough, as the form runs before this function returns.
    f.values = &value;
    forms[static_cast<size_t>(form)].call(forms[static_cast<size_t>(form)], f);
    return true;
}

// Picks the first form of the arity group of `argc` whose arguments all fit, then calls it.
// Returns false when no form fits.
bool Dispatch(const std::vector<FormRecord>& forms, CallFrame& f, bool single, const MemberRecord* member = nullptr) {
    // With nothing to choose, no argument is read or tested here. The form sees its declared
    // parameter count, whatever the script passed, and `values` and `caches` are not filled in.
    if (single) {
        f.argc = static_cast<int32_t>(forms[0].params.size());
        forms[0].call(forms[0], f);
        return true;
    }
    const int32_t argc = f.argc;
    bool matched = false;
    if (argc == 1 && member && member->hasOneArgTable && DispatchOneArg(forms, *member, f, matched)) return matched;
    JaspelValue* inlineValues[kInlineArgs];
    std::vector<JaspelValue*> heapValues;
    JaspelValue** values = inlineValues;
    if (static_cast<size_t>(argc) > kInlineArgs) {
        heapValues.resize(static_cast<size_t>(argc));
        values = heapValues.data();
    }
    ArgCaches argCaches(static_cast<size_t>(std::max(argc, 0)));
    ArgCache* caches = argCaches.data();
    for (int32_t i = 0; i < argc; ++i) values[i] = JaspelArgument(f.info, i);
    f.values = values;
    f.caches = caches;
    // Forms are tried in declaration order and the first fit wins, so a form with broad parameter
    // types hides later ones that would also fit.
    for (const FormRecord& form : forms) {
        if (!form.Accepts(argc)) continue;
        bool ok = true;
        // Optional parameters that the caller left out are not tested: (a, b optional) called with
        // one argument tests min(2, 1) = 1 position.
        const size_t fixed = std::min(form.Fixed(), static_cast<size_t>(argc));
        for (size_t i = 0; ok && i < fixed; ++i) {
            const ParamRecord& p = form.params[i];
            ok = ArgHelper::IsMatch(f.env, p.mask, p.type, false, false, values[i], caches[i]);
        }
        // With one fixed parameter and three arguments the tail starts at 1 and positions 1 and 2
        // are tested. With one argument the tail is empty and fits without a test.
        if (ok && form.HasParams() && static_cast<size_t>(argc) > form.Fixed()) {
            const ParamRecord& p = form.params.back();
            const size_t start = form.Fixed();
            ok = ArgHelper::IsMatchParams(f.env, f.info, p.mask, p.type, static_cast<int32_t>(start), argc,
                                          values[start], caches[start]);
        }
        if (ok) {
            form.call(form, f);
            return true;
        }
    }
    return false;
}

// The one-argument table: for a kind other than a native object a form's test is its first parameter's
// mask alone (a lone argument is the first fixed parameter or the first of the tail).
void MakeOneArgTable(MemberRecord& m) {
    // The table stores form indices as int8_t, with -1 for no form, so it is limited to 127 forms,
    // indices 0 to 126; larger groups keep to full matching. A single form never reaches the
    // table.
    if (m.single || m.forms.size() > 127) return;
    m.oneArgForm.fill(-1);
    for (size_t bit = 0; bit < MemberRecord::kKinds; ++bit) {
        const auto kind = static_cast<JsValueType>(1u << bit);
        if (kind == JsValueType::NativeObject) continue;
        for (size_t i = 0; i < m.forms.size(); ++i) {
            const FormRecord& form = m.forms[i];
            // A form that accepts one argument has at least one parameter, so params[0] exists.
            // Stopping at the first fit gives the same choice as the loop in Dispatch.
            if (form.Accepts(1) && !OutsideMask(kind, form.params[0].mask)) {
                m.oneArgForm[bit] = static_cast<int8_t>(i);
                break;
            }
        }
    }
    m.hasOneArgTable = true;
}

using detail::FetchReceiver;
using detail::Guarded;
using MethodContext = detail::MemberContext;

void RunMethod(const void* ctx, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t argc, int64_t data) {
    const auto& c = *static_cast<const MethodContext*>(ctx);
    Guarded(iso, [&] {
        EnvBinding& env = GetEnvBinding(info, data);
        CallFrame f(env, iso, info, argc);
        f.self = self;
        // The receiver must be in the frame before Dispatch, because Dispatch not only chooses the
        // form but also calls it.
        if (!c.member->isStatic) FetchReceiver(*c.cls, f);
        if (!Dispatch(c.member->forms, f, c.member->single, c.member)) Raise(iso, "invalid arguments to " + c.member->name);
    });
}

// Runs a getter or a setter. There is just one form, so nothing is matched, and the argument count
// comes from the form, not from the script. One local value and one cache are enough, since an
// accessor takes at most one argument.
void RunAccessor(const MethodContext& c, const FormRecord& form, JaspelIsolate* iso, JaspelCallInfo* info,
                 intptr_t self, int64_t data) {
    Guarded(iso, [&] {
        EnvBinding& env = GetEnvBinding(info, data);
        CallFrame f(env, iso, info, static_cast<int32_t>(form.params.size()));
        f.self = self;
        JaspelValue* value = form.params.empty() ? nullptr : JaspelArgument(info, 0);
        ArgCache cache;
        f.values = &value;
        f.caches = &cache;
        if (!c.member->isStatic) FetchReceiver(*c.cls, f);
        form.call(form, f);
    });
}

void RunGetter(const void* ctx, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    const auto& c = *static_cast<const MethodContext*>(ctx);
    RunAccessor(c, *c.member->getter, iso, info, self, data);
}
void RunSetter(const void* ctx, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    const auto& c = *static_cast<const MethodContext*>(ctx);
    RunAccessor(c, *c.member->setter, iso, info, self, data);
}

intptr_t RunConstructor(const void* ctx, JaspelIsolate* iso, JaspelCallInfo* info, int32_t argc, int64_t data) {
    const auto& cls = *static_cast<const ClassRecord*>(ctx);
    // Stays 0 when the arguments are refused or the construction throws, so the engine gets no
    // handle along with the raised error.
    intptr_t handle = 0;
    // Built only for a refusal: a matching call makes no text.
    auto refuse = [&] { Raise(iso, "invalid arguments to " + TypeExtensions::GetFriendlyName(cls.type) + " constructor"); };
    Guarded(iso, [&] {
        EnvBinding& env = GetEnvBinding(info, data);
        switch (cls.ctorKind) {
            case ConstructorKind::Refuse: return refuse();
            case ConstructorKind::ZeroValue:
                // A value struct: a new all-zero copy, whatever the arguments.
                if (cls.copied) {
                    static const std::array<std::max_align_t, 32> kZero{};
                    handle = reinterpret_cast<intptr_t>(kZero.data());
                } else {
                    handle = Utils::GetObjectPtr(env.Idx(), cls.type, cls.makeZero());
                }
                return;
            case ConstructorKind::Forms: break;
        }
        CallFrame f(env, iso, info, argc);
        // Constructors have no MemberRecord to keep this answer, so it is worked out on each call;
        // for the same reason Dispatch gets no member and uses no one-argument table.
        bool single = cls.ctors.size() == 1 && cls.ctors[0].Required() == cls.ctors[0].params.size();
        if (!Dispatch(cls.ctors, f, single)) return refuse();
        // Dispatch reports only whether a form fitted; the constructor form leaves the new handle
        // in the frame.
        handle = f.constructed;
    });
    return handle;
}

}  // namespace

namespace detail {
// Fills the `call` slot of such a form, so that a static call reports the mistake instead of going
// through a null pointer.
void NoStaticCall(const FormRecord&, CallFrame&) {
    throw std::logic_error("a form declared for the reflection path only has no static-wrapper call");
}

// Converts the address from the object's own type to the type that declares the form. The two
// addresses can differ when the owner is a base class, so the raw address must not be used
// directly.
void* BoxedReceiver(const FormRecord& form, const HostObject& self) {
    if (!self) return nullptr;
    return form.owner->UpcastFrom(self.Type(), self.Get());
}

HostObject CoerceDefault(const HostObject& d, const std::string& name, const ParamShape& shape) {
    if (!d) return {};
    if (d.Type() == shape.type()) return d;
    if (!shape.fromNumber) throw std::invalid_argument("default of " + name + " does not fit its parameter");
    double v = 0;
    switch (d.Type()->kind) {
        case TypeKind::Int32: v = d.Unbox<int32_t>(); break;
        case TypeKind::Double: v = d.Unbox<double>(); break;
        case TypeKind::Float: v = d.Unbox<float>(); break;
        case TypeKind::Bool: v = d.Unbox<bool>(); break;
        case TypeKind::Int64: v = static_cast<double>(d.Unbox<int64_t>()); break;
        default: throw std::invalid_argument("default of " + name + " does not fit its parameter");
    }
    return shape.fromNumber(v);
}

// Checks the declaration against the real C++ parameter and throws where they contradict each
// other, so a mistake shows when the type is declared and not at some later script call.
ParamRecord MakeParam(const Arg& a, const ParamShape& shape) {
    ParamRecord p;
    p.name = a.name;
    p.optional = a.optional;
    p.isParams = a.isParams;
    p.isByRef = shape.byRef;
    p.isOut = a.isOut;
    p.isFilled = a.isFilled;
    if (a.isOut && !p.isByRef) throw std::invalid_argument("out parameter " + a.name + " must be a non-const reference");
    // By reference, so the call leaves the collection in the argument for the fill after it.
    if (a.isFilled && (!shape.fillable || !shape.reference))
        throw std::invalid_argument("filled parameter " + a.name + " must be a host list by shared pointer");
    if (a.isParams) {
        if (!shape.element) throw std::invalid_argument("params tail " + a.name + " must be a std::vector");
        // The type is that of one element, because each argument of the tail is matched on its
        // own, not as a vector.
        p.type = shape.element();
        p.mask = JsValueType::Any;
        return p;
    }
    p.type = shape.type();
    p.mask = p.type->mask;
    p.defaultValue = CoerceDefault(a.defaultValue, a.name, shape);
    return p;
}

// Declarations may be fewer than the parameters but not more. Three parameters with only "x"
// declared are named x, arg1 and arg2.
std::vector<ParamRecord> MakeParams(const std::vector<Arg>& declared, ParamList params) {
    if (declared.size() > params.count) throw std::invalid_argument("more parameter declarations than parameters");
    std::vector<ParamRecord> out;
    out.reserve(params.count);
    for (size_t i = 0; i < params.count; ++i)
        out.push_back(i < declared.size() ? MakeParam(declared[i], params.shapes[i])
                                          : MakeParam(arg("arg" + std::to_string(i)), params.shapes[i]));  // positional
    return out;
}

namespace {
// Copies the target's bytes, so the form does not depend on the caller's storage. The bytes are
// copied and released without a constructor or destructor, so the target must be trivially
// copyable, as function and member pointers are. Null bytes mean that the form has no target.
std::shared_ptr<const void> CopyTarget(TargetBytes target) {
    if (!target.bytes) return nullptr;
    void* p = ::operator new(target.size);
    std::memcpy(p, target.bytes, target.size);
    return std::shared_ptr<const void>(p, [](const void* q) { ::operator delete(const_cast<void*>(q)); });
}

std::unique_ptr<FormRecord> NewForm(const FormShape& shape, std::vector<ParamRecord> params,
                                    std::shared_ptr<const void> target) {
    auto form = std::make_unique<FormRecord>();
    form->params = std::move(params);
    form->result = shape.result();
    form->isStatic = shape.isStatic;
    form->owner = shape.owner ? shape.owner() : nullptr;
    form->call = shape.call;
    form->invoke = shape.invoke;
    form->reflect = shape.reflect;
    form->direct = shape.direct;
    form->thunk = shape.thunk;
    form->target = std::move(target);
    return form;
}
}  // namespace
}  // namespace detail

DeclarationBase::DeclarationBase(const TypeInfo* type) : rec_(std::make_unique<ClassRecord>()) { rec_->type = type; }
DeclarationBase::DeclarationBase(DeclarationBase&&) noexcept = default;
DeclarationBase::~DeclarationBase() = default;

void DeclarationBase::AddCtor(const detail::FormShape& shape, detail::ParamList params, const std::vector<Arg>& args) {
    rec_->ctors.push_back(std::move(*detail::NewForm(shape, detail::MakeParams(args, params), nullptr)));
    // The later declaration decides: a constructor added after RefuseConstruction allows
    // construction again, while RefuseConstruction drops the constructors added before it.
    rec_->ctorKind = ConstructorKind::Forms;
}

void DeclarationBase::AddMethod(std::string_view name, const detail::FormShape& shape, detail::ParamList params,
                                const std::vector<Arg>& args, detail::TargetBytes target, uint8_t flags,
                                std::vector<const TypeInfo*> genericArgs) {
    std::unique_ptr<FormRecord> form =
        detail::NewForm(shape, detail::MakeParams(args, params), detail::CopyTarget(target));
    form->flags = flags;
    form->genericArgs = std::move(genericArgs);
    MemberRecord* member = nullptr;
    // Overloads are grouped by name and by being static, so a static and an instance method of one
    // name become two members. New forms go to the end, which makes the declaration order the
    // matching order.
    for (MemberRecord& existing : methods_)
        if (existing.name == name && existing.isStatic == form->isStatic) member = &existing;
    if (!member) {
        methods_.emplace_back();
        // Taken only after the vector has grown, as growth can move the existing members.
        member = &methods_.back();
        member->name = name;
        member->isStatic = form->isStatic;
    }
    member->forms.push_back(std::move(*form));
}

void DeclarationBase::AddAccessor(std::string_view name, MemberKind kind, const detail::FormShape* getter,
                                  detail::ParamList getParams, detail::TargetBytes getTarget,
                                  const detail::FormShape* setter, detail::ParamList setParams,
                                  detail::TargetBytes setTarget) {
    // Either half may be missing, which makes the member read-only or write-only. `isStatic` comes
    // from the halves given; when both are there the setter's value stays, so the two must agree.
    MemberRecord m;
    m.name = name;
    m.kind = kind;
    if (getter) {
        m.getter = detail::NewForm(*getter, detail::MakeParams({}, getParams), detail::CopyTarget(getTarget));
        m.isStatic = m.getter->isStatic;
    }
    if (setter) {
        m.setter = detail::NewForm(*setter, detail::MakeParams({arg("value")}, setParams), detail::CopyTarget(setTarget));
        m.isStatic = m.setter->isStatic;
    }
    (kind == MemberKind::Property ? properties_ : fields_).push_back(std::move(m));
}

void DeclarationBase::AddField(std::string_view name, const detail::FormShape& getter, const detail::FormShape* setter,
                               const detail::ParamShape& value, detail::TargetBytes target) {
    MemberRecord mem;
    mem.name = name;
    mem.kind = MemberKind::Field;
    mem.isStatic = getter.isStatic;
    std::shared_ptr<const void> kept = detail::CopyTarget(target);
    if (setter) {
        std::string fieldName(name);
        // A refusal names the field.
        mem.setter = detail::NewForm(*setter, {detail::MakeParam(arg(fieldName), value)}, kept);
    }
    // Getter and setter share one copy of the target. The getter is made last because it takes
    // over the local pointer, which is empty afterwards.
    mem.getter = detail::NewForm(getter, {}, std::move(kept));
    fields_.push_back(std::move(mem));
}

void DeclarationBase::AddConstant(std::string_view name, const TypeInfo* (*type)(), HostObject value) {
    MemberRecord mem;
    mem.name = name;
    mem.kind = MemberKind::Constant;
    mem.isStatic = true;
    auto get = std::make_unique<FormRecord>();
    get->result = type();
    get->isStatic = true;
    get->call = &detail::ConstantGet;
    get->invoke = &detail::ConstantGetBoxed;
    get->reflect = &detail::ConstantReflect;
    // The constant's value is itself the target of the getter, so no host variable has to exist
    // behind it. Without a setter the member is read-only.
    get->target = std::make_shared<const HostObject>(std::move(value));
    mem.getter = std::move(get);
    fields_.push_back(std::move(mem));
}

void DeclarationBase::RefuseConstruction() {
    rec_->ctorKind = ConstructorKind::Refuse;
    rec_->ctors.clear();
}

// Moves the record and the member lists out, so this must be the last call on a declaration and
// can be made only once.
const ClassRecord& DeclarationBase::FinishDeclaration(bool reflectionOnly) {
    rec_->reflectionOnly = reflectionOnly;
    return Finish(std::move(rec_), std::move(methods_), std::move(properties_), std::move(fields_));
}

namespace detail {
void RaiseHostException(JaspelIsolate* iso, const std::exception* e) {
    // A null pointer stands for a thrown object that is no std::exception and so has no text or
    // stack to report.
    if (e) Raise(iso, Jaspel::detail::RaisedText("hostside exception:", *e, ExceptionStack(*e)));
    else Raise(iso, "hostside exception:unknown host error,stack:");
}
}  // namespace detail

const ClassRecord& Finish(std::unique_ptr<ClassRecord> rec, std::vector<MemberRecord> methods,
                          std::vector<MemberRecord> properties, std::vector<MemberRecord> fields) {
    // Fixes the member order: methods, properties, then fields. After this the list must not grow
    // or be reordered, as the contexts made below keep the addresses of members and forms.
    for (auto* list : {&methods, &properties, &fields})
        for (MemberRecord& m : *list) rec->members.push_back(std::move(m));
    // Refers to the record on the heap, so it stays valid when the owning pointer is moved into
    // the list below.
    ClassRecord& r = *rec;
    r.copied = r.type->kind == TypeKind::ValueStruct && r.type->blittable;
    for (MemberRecord& m : r.members) {
        // Must be set before the table is made, which skips single members, and before a method's
        // callback is chosen further down.
        m.single = m.SingleSignature();
        if (m.kind == MemberKind::Method) MakeOneArgTable(m);
    }
    if (r.reflectionOnly) {
        std::lock_guard lock(RecordsLock());
        Records().push_back(std::move(rec));
        return r;
    }
    // Checked before any callback is made or the record is listed, so a refused declaration leaves
    // nothing behind in either place.
    for (const MemberRecord& m : r.members)
        for (const FormRecord& f : m.forms)
            if (!f.genericArgs.empty())
                throw std::invalid_argument("generic method " + m.name + " is for the reflection path only");
    // The context must be of the type its runner casts to: RunConstructor gets the record itself,
    // while the member runners get a MethodContext.
    r.ctorCallback = Trampolines::Constructor(&RunConstructor, &r);
    // A member's only form gets its direct runner; contexts live with the record, for the process.
    auto callback = [&r](const MemberRecord& m, const FormRecord* only, Trampolines::FunctionRunner dispatching) {
        auto* ctx = new MethodContext{&r, &m, only};
        return Trampolines::Function(only && only->direct ? only->direct : dispatching, ctx);
    };
    for (const MemberRecord& m : r.members) {
        if (m.kind == MemberKind::Method) {
            r.methodCallbacks.push_back(callback(m, m.single ? &m.forms[0] : nullptr, &RunMethod));
        } else {
            // A missing half is kept as a null callback, so each accessor takes exactly one entry
            // and the counting in GetRegisterInfo stays in step.
            r.accessorCallbacks.emplace_back(m.getter ? callback(m, m.getter.get(), &RunGetter) : nullptr,
                                             m.setter ? callback(m, m.setter.get(), &RunSetter) : nullptr);
        }
    }
    std::lock_guard lock(RecordsLock());
    Records().push_back(std::move(rec));
    return r;
}

namespace {
struct Declared {
    std::mutex lock;
    std::vector<std::pair<const TypeInfo* (*)(), ReflectedBuilder>> pending;
    std::map<const TypeInfo*, ReflectedBuilder> builders;
    std::map<std::string, const TypeInfo*> byName;
    // Under the lock: the declarations made since the last lookup join the maps.
    void Resolve() {
        for (const auto& [type, build] : pending) {
            // The type functions run here and not in DeclareReflected, so a declaration made
            // during static initialisation does not need type data that may not be initialised
            // yet.
            const TypeInfo* t = type();
            if (!builders.emplace(t, build).second)
                throw std::logic_error("a second reflection declaration of " + t->name);
            // When two types share a name, emplace keeps the first, and lookups by name go on
            // finding that one.
            byName.emplace(t->name, t);
        }
        pending.clear();
    }
};
Declared& DeclaredTypes() {
    static auto* d = new Declared();  // filled during static initialisation, lives for the process
    return *d;
}
}  // namespace

// Stores only the two function pointers and builds nothing. The constant result lets the
// initialiser of a namespace-scope variable make this call.
bool DeclareReflected(const TypeInfo* (*type)(), ReflectedBuilder build) {
    Declared& d = DeclaredTypes();
    std::lock_guard lock(d.lock);
    d.pending.emplace_back(type, build);
    return true;
}

const ClassRecord* FindReflected(const TypeInfo* type) {
    ReflectedBuilder build = nullptr;
    {
        Declared& d = DeclaredTypes();
        std::lock_guard lock(d.lock);
        d.Resolve();
        auto it = d.builders.find(type);
        if (it == d.builders.end()) return nullptr;
        build = it->second;
    }
    // Runs after the lock is released: the mutex is not recursive, so a builder that looked up
    // another reflected type would otherwise lock it twice. A type without a declaration has
    // already returned null.
    return &build();
}

const TypeInfo* FindReflectedByName(const std::string& name) {
    Declared& d = DeclaredTypes();
    std::lock_guard lock(d.lock);
    d.Resolve();
    auto it = d.byName.find(name);
    return it == d.byName.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> ReflectedTypes() {
    Declared& d = DeclaredTypes();
    std::vector<const TypeInfo*> out;
    {
        std::lock_guard lock(d.lock);
        d.Resolve();
        for (const auto& [type, build] : d.builders) out.push_back(type);
    }
    // The map is ordered by address, which can change from run to run; sorting by name gives a
    // stable order.
    std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return out;
}

namespace {
std::mutex& WrapperListLock() {
    static std::mutex m;
    return m;
}
std::vector<DeclaredWrapper>& WrapperList() {
    static std::vector<DeclaredWrapper> v;
    return v;
}
}  // namespace

bool NoteDeclaredWrapper(const char* name, const ClassRecord& (*record)()) {
    std::lock_guard lock(WrapperListLock());
    WrapperList().push_back({name, record});
    return true;
}

// Returns a copy, so the caller can go through the list and call the record functions without
// holding the lock.
std::vector<DeclaredWrapper> DeclaredWrappers() {
    std::lock_guard lock(WrapperListLock());
    return WrapperList();
}

// Only the list is copied, under the lock; the pointers stay valid after it is released because
// the records stay in place.
std::vector<const ClassRecord*> AllRecords() {
    std::lock_guard lock(RecordsLock());
    std::vector<const ClassRecord*> out;
    for (const auto& r : Records()) out.push_back(r.get());
    return out;
}

}  // namespace Jaspel::bind
