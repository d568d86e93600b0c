// The declared script API against its golden text: a misspelt, lost or reordered member shows as a
// difference. To accept a deliberate change: CP_UPDATE_GOLDEN=1 ./bindings_tests --gtest_filter='ApiSnapshot*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bindings/Wrappers.h"

namespace {

using namespace Jaspel;
using namespace Jaspel::bind;

// Written as the plain number of the enumeration value, so renumbering JsValueType changes the
// golden even if no declaration changed.
std::string Mask(JsValueType m) { return std::to_string(static_cast<int32_t>(m)); }

// Writes one call form as text, for example "(x: T mask 4, ...rest: U mask 8 = null) -> R". Any
// change to this layout alters the golden for each wrapped type at once.
std::string Params(const FormRecord& f) {
    std::string s = "(";
    for (size_t i = 0; i < f.params.size(); ++i) {
        const ParamRecord& p = f.params[i];
        if (i) s += ", ";
        if (p.isParams) s += "...";
        s += p.name + ": " + p.type->name + " mask " + Mask(p.mask);
        // isOut is read only together with isByRef; an out mark on a parameter passed by value
        // would not show.
        if (p.isByRef) s += p.isOut ? " out" : " by-ref";
        if (p.isFilled) s += " filled";
        // An optional parameter that holds no default value is written as "= null". The default
        // itself is not printed, so changing it leaves the golden as it was.
        if (p.optional) s += " = " + (p.defaultValue ? std::string("default") : std::string("null"));
    }
    return s + ") -> " + f.result->name;
}

// There is no default branch, so a compiler that warns about unhandled enumerators can point here
// when a kind is added. Until it has a case, such a member prints as "?".
const char* Kind(MemberKind k) {
    switch (k) {
        case MemberKind::Method: return "method";
        case MemberKind::Property: return "property";
        case MemberKind::Field: return "field";
        case MemberKind::Constant: return "constant";
    }
    return "?";
}

// Writes one class with its constructors and members in the order of the record. Nothing is
// sorted, which is why a reordered member counts as a difference.
std::string Describe(const ClassRecord& r) {
    std::ostringstream out;
    out << "class " << r.type->name;
    if (const TypeInfo* base = r.type->BaseType()) out << " : " << base->name;
    if (r.copied) out << " [copied]";
    if (r.reflectionOnly) out << " [reflection]";
    out << "\n";
    switch (r.ctorKind) {
        case ConstructorKind::Refuse: out << (r.reflectionOnly ? "  new: none declared\n" : "  new: refused\n"); break;
        case ConstructorKind::ZeroValue: out << "  new: zero value\n"; break;
        case ConstructorKind::Forms:
            for (const FormRecord& f : r.ctors) out << "  new" << Params(f) << "\n";
            break;
    }
    // The reflection path also makes a value type without a parameterless constructor, as its zero value.
    if (r.reflectionOnly && r.makeZero && r.ctorKind != ConstructorKind::ZeroValue &&
        std::none_of(r.ctors.begin(), r.ctors.end(), [](const FormRecord& f) { return f.params.empty(); }))
        out << "  new: zero value, last\n";
    for (const MemberRecord& m : r.members) {
        out << "  " << (m.isStatic ? "static " : "") << Kind(m.kind) << " " << m.name;
        if (m.kind == MemberKind::Method) {
            out << "\n";
            for (const FormRecord& f : m.forms) {
                out << "    ";
                if (!f.genericArgs.empty()) {
                    out << "<";
                    for (size_t i = 0; i < f.genericArgs.size(); ++i) out << (i ? ", " : "") << f.genericArgs[i]->name;
                    out << ">";
                }
                out << Params(f) << (f.flags & Virtual ? " virtual" : "") << (f.flags & ObsoleteError ? " obsolete" : "")
                    << "\n";
            }
        } else {
            // A write-only property takes its type from the setter's first parameter. A member
            // that is not a method must have a getter or a setter, as the setter is used unchecked
            // when the getter is absent.
            const TypeInfo* t = m.getter ? m.getter->result : m.setter->params[0].type;
            out << ": " << t->name << (m.getter ? " get" : "") << (m.setter ? " set" : "") << "\n";
        }
    }
    return out.str();
}

TEST(ApiSnapshot, DeclaredScriptApiMatchesTheGolden) {
    std::string actual;
    for (const ClassRecord* r : JaspelStaticWrap::WrappedRecords()) actual += Describe(*r);
    // The types reached only by the reflection path, by name.
    for (const TypeInfo* t : ReflectedTypes()) actual += Describe(*FindReflected(t));
    const std::string path = std::string(CP_SOURCE_DIR) + "/tests/bindings/api.golden";
    // Only the presence of the variable counts, so CP_UPDATE_GOLDEN=0 rewrites the golden too.
    if (std::getenv("CP_UPDATE_GOLDEN")) {
        // The temporary stream is flushed and closed at the end of this statement, before the case
        // is skipped.
        std::ofstream(path) << actual;
        GTEST_SKIP() << "golden rewritten";
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no golden at " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() != actual) {
        // The new text goes to the build folder, so a failing run leaves the golden in the source
        // tree untouched and both can be compared.
        const std::string out = std::string(CP_BINARY_DIR) + "/api.actual";
        std::ofstream(out) << actual;
        FAIL() << "the script API differs from " << path << "; compare with " << out;
    }
}

}  // namespace
