// The engine types that scripts reach: scene objects and components, and the value types, which
// cross as copies of their bytes.
#include <string>

#include "core/binding/Binder.h"
#include "core/host/ResourceManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"
#include "ui/List/RectTransformExtensions.h"
#include "ui/PanzoExtend.h"

using namespace Jaspel;
using namespace Jaspel::bind;
namespace E = cp::engine;
using X = VozIrarozari::List::RectTransformExtensions;

namespace {
// A component of the node by its registered type name (null when it has none).
E::Component* GetComponentByName(E::Scenode& node, const std::string& typeName) {
    // The first live match in the node's own component order wins, and the name must be equal in
    // full. Destroyed components are skipped because one can still be in the list, and a script
    // must not be handed it.
    for (const auto& c : node.Components())
        if (!c->IsDestroyed() && c->TypeName() == typeName) return c.get();
    return nullptr;
}
// Like GetComponentByName, this takes a reference, so the null test on the node has to stay in the
// lambdas that call the two.
E::Scenode* FindChild(E::Scenode& node, const std::string& path) { return node.Find(path); }
}  // namespace

// Scripts cannot construct one; they only get objects the host hands them. The script name
// GetInstanceID differs from the C++ InstanceId it calls.
JASPEL_WRAP(cp_engine_Object_Wrap, E::Object) {
    return Class<E::Object>().noConstructor().method("GetInstanceID", &E::Object::InstanceId);
}

// The plus sign turns each captureless lambda into a plain function pointer. Those wrapped in
// member get the node as their first parameter; FindNode and FindWithTag go without it, because
// they search through the engine and need no node.
JASPEL_WRAP(cp_engine_Scenode_Wrap, E::Scenode) {
    return Class<E::Scenode>()
        .noConstructor()
        .method("SetActive", &E::Scenode::SetActive)
        // A call without the flag would read it as false and switch the object off: refused instead.
        .method("SetActive", member(+[](E::Scenode*) { throw Jaspel::HostError("SetActive needs its argument: true or false"); }))
        .method("GetComponent", member(+[](E::Scenode* n, const std::string& t) { return n ? GetComponentByName(*n, t) : nullptr; }))
        .method("Find", member(+[](E::Scenode* n, const std::string& p) { return n ? FindChild(*n, p) : nullptr; }))
        // The list framework's transform helpers, with this node as their first argument.
        .method("GetNodePath", member(+[](E::Scenode* n, E::Scenode* root, bool includeRoot) { return X::GetNodePath(n, root, includeRoot); }),
                {opt("root", nullptr), opt("includeRoot", true)})
        .method("GetNodeTransIndexes", member(+[](E::Scenode* n, E::Scenode* root) { return X::GetNodeTransIndexes(n, root); }),
                {opt("root", nullptr)})
        .method("GetDeepChildCount", member(+[](E::Scenode* n) { return X::GetDeepChildCount(n); }))
        .method("GetDeepChildList", member(+[](E::Scenode* n, const std::shared_ptr<VozIrarozari::List::ScenodeList>& list, bool includeInactive) {
                    // Nothing is returned to the script: the list it passes is the one handed to
                    // the helper. Leaving out the last argument passes includeInactive as false.
                    X::GetDeepChildList(n, list, includeInactive);
                }),
                {filled("refChildList"), opt("includeInactive", false)})
        .property("name", &E::Scenode::Name, &E::Scenode::SetName)
        .property("activeSelf", &E::Scenode::ActiveSelf)
        .property("activeInHierarchy", &E::Scenode::ActiveInHierarchy)
        .property("localPosition", &E::Scenode::LocalPosition, &E::Scenode::SetLocalPosition)
        .property("localScale", &E::Scenode::LocalScale, &E::Scenode::SetLocalScale)
        .property("localRotation", &E::Scenode::LocalRotation, &E::Scenode::SetLocalRotation)
        // The UI helpers that take a transform first.
        .method("ForceRebuildLayoutImmediate", member(+[](E::Scenode* n) { VozIrarozari::PanzoExtend::ForceRebuildLayoutImmediate(n); }))
        .method("GridLayoutGroupSetRowCount", member(+[](E::Scenode* n, int32_t row) { VozIrarozari::PanzoExtend::GridLayoutGroupSetRowCount(n, row); }),
                {arg("row")})
        .method("GridLayoutGroupSetColumnCount",
                member(+[](E::Scenode* n, int32_t column) { VozIrarozari::PanzoExtend::GridLayoutGroupSetColumnCount(n, column); }),
                {arg("column")})
        // Lookups over every loaded scene: the first active node of that name, or with that tag.
        .method("FindNode", +[](const std::string& name) { return E::Engine::Get().FindNode(name); }, {arg("name")})
        .method("FindWithTag", +[](const std::string& tag) { return E::Engine::Get().FindWithTag(tag); }, {arg("tag")})
        .property("tag", &E::Scenode::Tag, &E::Scenode::SetTag);
}

// The two routine methods work as a pair: StartCoroutine wraps the id of the running routine in a
// Coroutine object, and StopCoroutine reads that id back to stop it.
JASPEL_WRAP(cp_engine_Component_Wrap, E::Component) {
    return Class<E::Component>()
        .noConstructor()
        .property("node", &E::Component::Node)
        .property("enabled", &E::Component::Enabled, &E::Component::SetEnabled)
        // Starts a routine object (as the resource service hands out) on this component; a second start of the
        // same object is an error. The handle (null when the component is inactive) stops it.
        .method("StartCoroutine", member(+[](E::Component* c, const std::shared_ptr<VozIrarozari::RoutineObject>& r) {
                    // Must come before Take, which is called through this pointer.
                    if (!r) throw Jaspel::NullReferenceException();
                    // Moves the raw handle out of the script's object, which is how a second start
                    // is noticed: it finds nothing left to take. From here until the new Routine
                    // is built nothing owns the handle, so no step that can throw or return
                    // belongs in between while it is set.
                    auto handle = r->Take().Release();
                    if (!handle) throw Jaspel::HostError("the routine was already started");
                    // The new Routine takes the handle over. A start refused by an inactive
                    // component has still used up the script's object, so trying again with the
                    // same one ends in the error above.
                    const E::RoutineId id = c->StartRoutine(E::Routine(handle));
                    // An id that tests false means nothing was started, and the script gets null
                    // instead of a handle that names no routine.
                    return id ? std::make_shared<E::Coroutine>(id) : nullptr;
                }), {arg("routine")})
        // Stops a routine this component runs (a routine of another component, or one already ended, is left).
        .method("StopCoroutine", member(+[](E::Component* c, const std::shared_ptr<E::Coroutine>& routine) {
                    // The null that StartCoroutine gives for an inactive component ends up here if
                    // the script passes it on unchecked, so scripts have to test the handle first.
                    if (!routine) throw Jaspel::NullReferenceException("null reference: the routine is null");
                    c->StopRoutine(routine->Id());
                }), {arg("routine")});
}

namespace {
// Shared by the text helpers below. The text depends only on the parts and their order: {1, 2.5}
// becomes "(1.00, 2.50)".
template <class T>
std::string Format(const T& v, std::initializer_list<float> parts) {
    std::string s = "(";
    for (float p : parts) {
        // Only the opening bracket makes the length 1, so a greater length means a part is already
        // written and a separator is due. The first part therefore gets no comma.
        if (s.size() > 1) s += ", ";
        char buf[32];
        // Two decimals, rounded, so 0.126 reads as 0.13. The text is for reading and does not
        // carry the exact value.
        std::snprintf(buf, sizeof buf, "%.2f", p);
        s += buf;
    }
    (void)v;
    return s + ")";
}
std::string Vector2Text(const E::Vector2& v) { return Format(v, {v.x, v.y}); }
std::string Vector3Text(const E::Vector3& v) { return Format(v, {v.x, v.y, v.z}); }
std::string Vector4Text(const E::Vector4& v) { return Format(v, {v.x, v.y, v.z, v.w}); }
std::string QuaternionText(const E::Quaternion& v) { return Format(v, {v.x, v.y, v.z, v.w}); }
std::string ColorText(const E::Color& v) { return Format(v, {v.r, v.g, v.b, v.a}); }
// The last two numbers are the size, not the far corner: x 1, y 2, width 30, height 40 gives
// "(1.00, 2.00, 30.00, 40.00)".
std::string RectText(const E::Rect& v) { return Format(v, {v.x, v.y, v.width, v.height}); }
}  // namespace

JASPEL_WRAP(cp_engine_Vector2_Wrap, E::Vector2) {
    // The binder passes the receiver as a pointer while the text helper takes a reference, hence
    // the small lambda; the other value types below do the same.
    return Class<E::Vector2>().ctor<float, float>().method("ToString", member(+[](E::Vector2* v) { return Vector2Text(*v); }))
        .field("x", &E::Vector2::x).field("y", &E::Vector2::y);
}
JASPEL_WRAP(cp_engine_Vector3_Wrap, E::Vector3) {
    return Class<E::Vector3>().ctor<float, float, float>().method("ToString", member(+[](E::Vector3* v) { return Vector3Text(*v); }))
        .field("x", &E::Vector3::x).field("y", &E::Vector3::y).field("z", &E::Vector3::z);
}
JASPEL_WRAP(cp_engine_Vector4_Wrap, E::Vector4) {
    return Class<E::Vector4>().ctor<float, float, float, float>()
        .method("ToString", member(+[](E::Vector4* v) { return Vector4Text(*v); }))
        .field("x", &E::Vector4::x).field("y", &E::Vector4::y).field("z", &E::Vector4::z).field("w", &E::Vector4::w);
}
JASPEL_WRAP(cp_engine_Quaternion_Wrap, E::Quaternion) {
    return Class<E::Quaternion>().ctor<float, float, float, float>()
        .method("ToString", member(+[](E::Quaternion* v) { return QuaternionText(*v); }))
        .field("x", &E::Quaternion::x).field("y", &E::Quaternion::y).field("z", &E::Quaternion::z).field("w", &E::Quaternion::w);
}
JASPEL_WRAP(cp_engine_Color_Wrap, E::Color) {
    return Class<E::Color>().ctor<float, float, float, float>()
        .method("ToString", member(+[](E::Color* v) { return ColorText(*v); }))
        .field("r", &E::Color::r).field("g", &E::Color::g).field("b", &E::Color::b).field("a", &E::Color::a);
}
JASPEL_WRAP(cp_engine_Rect_Wrap, E::Rect) {
    return Class<E::Rect>().ctor<float, float, float, float>()
        .method("ToString", member(+[](E::Rect* v) { return RectText(*v); }))
        .field("x", &E::Rect::x).field("y", &E::Rect::y).field("width", &E::Rect::width).field("height", &E::Rect::height);
}
JASPEL_WRAP(cp_engine_Bounds_Wrap, E::Bounds) {
    // Both arguments have the same type, so swapping them raises no type error: the center comes
    // first.
    return Class<E::Bounds>().ctor<E::Vector3, E::Vector3>({arg("center"), arg("extents")})
        .field("center", &E::Bounds::center).field("extents", &E::Bounds::extents);
}
JASPEL_WRAP(cp_engine_Matrix4x4_Wrap, E::Matrix4x4) {
    return Class<E::Matrix4x4>().method("GetElement", member(+[](E::Matrix4x4* m, int32_t row, int32_t col) {
        // The indexes are tested before At is called. (3, 3) reads the last element, while (4, 0)
        // or a negative index gives 0 without an error, so a script cannot tell a bad index from a
        // stored zero.
        return row >= 0 && row < 4 && col >= 0 && col < 4 ? m->At(row, col) : 0.0f;
    }));
}

JASPEL_WRAP(cp_ui_PointerEventData_Wrap, cp::ui::PointerEventData) {
    using P = cp::ui::PointerEventData;
    // A script can create one without arguments; the values are reached as fields, not passed to
    // the constructor.
    return Class<P>()
        .ctor<>()
        .field("pointerId", &P::pointerId)
        .field("position", &P::position)
        .field("delta", &P::delta)
        .field("button", &P::button)
        .field("clickCount", &P::clickCount);
}
