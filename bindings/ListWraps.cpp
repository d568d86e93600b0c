// The recycling-list types: records and interfaces, item views and records, pools, the factory, the type
// utility and the rect helpers.
#include "core/binding/Binder.h"
#include "core/binding/HostArrays.h"
#include "ui/BaseImage.h"
#include "ui/List/GridLoopItem.h"
#include "ui/List/ListObjectBehaviour.h"
#include "ui/List/ListTypes.h"
#include "ui/List/ObjectPool.h"
#include "ui/List/ObjectTypeUtil.h"
#include "ui/List/RectTransformExtensions.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari;
using namespace VozIrarozari::List;
namespace E = cp::engine;

namespace {
using TypePtr = std::shared_ptr<Jaspel::Type>;
// Exposes the recycling-list types to scripts: layout and change records, interfaces, item views,
// object pools with their factory, type lookup and rect helpers. The C++ side works with raw
// TypeInfo pointers while scripts hold shared Type objects, so Info and Of translate at the border
// and keep null as null in both directions. Pools can be reached through the factory, by type
// name, type or index, or built directly as BaseObjectPool. The wraps of the factory, the type
// utility and the member records depend on these two helpers.
const TypeInfo* Info(const TypePtr& t) { return t ? t->Info() : nullptr; }
// The null test comes before Type::Of, so a missing type reaches the script as null and Type::Of
// is not called with a null pointer.
TypePtr Of(const TypeInfo* t) { return t ? Jaspel::Type::Of(t) : nullptr; }
using Opt = std::optional<std::string>;
}  // namespace

JASPEL_WRAP(VozIrarozari_List_ScrollLayoutInfo_Wrap, ScrollLayoutInfo) {
    // Pop takes the same arguments and defaults as the second constructor, so the two must be
    // changed together. Given index 2 and a size, both produce gridCount 1 and active true. The
    // fields stay writable afterwards.
    return Class<ScrollLayoutInfo>()
        .ctor<>()
        .ctor<int32_t, E::Vector2, int32_t, bool>({arg("itemTypeIndex"), arg("itemSize"), opt("gridCount", 1), opt("active", true)})
        .method("Pop", &ScrollLayoutInfo::Pop, {arg("itemTypeIndex"), arg("itemSize"), opt("gridCount", 1), opt("active", true)})
        .method("Clone", &ScrollLayoutInfo::Clone)
        .field("typeIndex", &ScrollLayoutInfo::typeIndex)
        .field("active", &ScrollLayoutInfo::active)
        .field("gridCount", &ScrollLayoutInfo::gridCount)
        .field("itemSize", &ScrollLayoutInfo::itemSize);
}

JASPEL_WRAP(VozIrarozari_List_IDataCompare_Wrap, IDataCompare) {
    // An interface cannot be created, hence noConstructor; scripts can call Compare on an object
    // they are given.
    return Class<IDataCompare>().noConstructor().method("Compare", &IDataCompare::Compare, {arg("target")});
}

JASPEL_WRAP(VozIrarozari_List_IElement_Wrap, IElement) {
    // Attach receives the pool and UnAttach takes nothing, so the element itself has to know which
    // pool it is leaving.
    return Class<IElement>()
        .noConstructor()
        .method("Attach", &IElement::Attach, {arg("pool")})
        .method("UnAttach", &IElement::UnAttach)
        .method("Init", &IElement::Init)
        .method("Dispose", &IElement::Dispose);
}

JASPEL_WRAP(VozIrarozari_List_IListItemAnim_Wrap, IListItemAnim) {
    // The two starting methods take an onComplete callback and the cancel and reset methods take
    // none. A script that must know when an animation is over has to pass its callback at the
    // start.
    return Class<IListItemAnim>()
        .noConstructor()
        .method("OnItemIn", &IListItemAnim::OnItemIn, {arg("onComplete")})
        .method("OnItemOut", &IListItemAnim::OnItemOut, {arg("onComplete")})
        .method("CancelItemIn", &IListItemAnim::CancelItemIn)
        .method("CancelItemOut", &IListItemAnim::CancelItemOut)
        .method("ResetItemAnim", &IListItemAnim::ResetItemAnim);
}

JASPEL_WRAP(VozIrarozari_List_ListAnimCfg_Wrap, ListAnimCfg) {
    // No constructor is listed, so Default is the way to a configuration that this wrap offers.
    // The two constants are passed by value at registration; the two fields belong to a
    // configuration object and can differ from them.
    return Class<ListAnimCfg>()
        .method("Default", &ListAnimCfg::Default)
        .constant("LinkageAnimDurationDefault", ListAnimCfg::LinkageAnimDurationDefault)
        .constant("LinkageAnimDelayedDefault", ListAnimCfg::LinkageAnimDelayedDefault)
        .field("itemLinkageAnimDuration", &ListAnimCfg::itemLinkageAnimDuration)
        .field("itemLinkageAnimDelayed", &ListAnimCfg::itemLinkageAnimDelayed);
}

JASPEL_WRAP(VozIrarozari_List_DirtyData_Wrap, DirtyData) {
    // A record of data members alone: an old index, a new index and the kind of change. No
    // constructor is listed for scripts.
    return Class<DirtyData>()
        .field("oldIndex", &DirtyData::oldIndex)
        .field("newIndex", &DirtyData::newIndex)
        .field("dirtyType", &DirtyData::dirtyType);
}

JASPEL_WRAP(VozIrarozari_List_Element_Wrap, Element) {
    // Lists Init and Dispose but not Attach or UnAttach, which are listed on IElement.
    return Class<Element>().ctor<>().method("Init", &Element::Init).method("Dispose", &Element::Dispose);
}

JASPEL_WRAP(VozIrarozari_List_ListObjectBehaviour_Wrap, ListObjectBehaviour) {
    using L = ListObjectBehaviour;
    // CellRefresh marks eventBody with params and not arg, so it stands for a variable number of
    // values rather than one fixed argument. Template is a property with a setter, so assigning it
    // runs SetTemplate, while the hooks below it are bare fields.
    return Class<L>()
        .ctor<>()
        .method("Select", &L::Select)
        .method("UnSelect", &L::UnSelect)
        .method("SetActive", &L::SetActive, {arg("isActive")})
        .method("CellRefresh", &L::CellRefresh, {params("eventBody")})
        .property("Template", &L::Template, &L::SetTemplate)
        .field("m_jsOnSelect", &L::m_jsOnSelect)
        .field("m_jsOnUnSelect", &L::m_jsOnUnSelect)
        .field("m_jsOnActive", &L::m_jsOnActive)
        .field("m_jsOnTemplate", &L::m_jsOnTemplate)
        .field("m_jsOnCellRefresh", &L::m_jsOnCellRefresh);
}

JASPEL_WRAP(VozIrarozari_List_GridLoopItem_Wrap, GridLoopItem) {
    using G = GridLoopItem;
    // The in, linkage and out animations each come as three methods: start, CancelAnim and
    // CancelItem. The two cancels are different C++ functions, so one cannot stand in for the
    // other. The same goes for SetActive and SetActiveImmediately, and for GetActive and
    // GetGoActive. ItemAnim and Go are read-only, whereas RectTrans, Node and SourceData are
    // assigned through setters. The index and status fields are bare members, so a script write to
    // them bypasses the item's methods.
    return Class<G>()
        .ctor<>()
        .method("Pop", &G::Pop)
        .method("SetLocPos", &G::SetLocPos, {arg("locPos")})
        .method("SetLocPosXOrY", &G::SetLocPosXOrY, {arg("isXOrY"), arg("posXOrY")})
        .method("GetLocPos", &G::GetLocPos)
        .method("GetTransLocPos", &G::GetTransLocPos)
        .method("SetActive", &G::SetActive, {arg("active")})
        .method("SetActiveImmediately", &G::SetActiveImmediately, {arg("active")})
        .method("GetActive", &G::GetActive)
        .method("GetGoActive", &G::GetGoActive)
        .method("GetDirtyIndex", &G::GetDirtyIndex)
        .method("AddAnimStatusFlag", &G::AddAnimStatusFlag, {arg("status")})
        .method("IsInAnimLinkage", &G::IsInAnimLinkage)
        .method("SetAnimCfg", &G::SetAnimCfg, {arg("cfg")})
        .method("OnAnimComplete", &G::OnAnimComplete, {arg("onItemAnimComplete")})
        .method("Execute", &G::Execute)
        .method("Cancel", &G::Cancel)
        .method("AnimIn", &G::AnimIn)
        .method("CancelAnimIn", &G::CancelAnimIn)
        .method("CancelItemIn", &G::CancelItemIn)
        .method("AnimLinkage", &G::AnimLinkage)
        .method("CancelAnimLinkage", &G::CancelAnimLinkage)
        .method("CancelItemLinkage", &G::CancelItemLinkage)
        .method("AnimOut", &G::AnimOut)
        .method("CancelAnimOut", &G::CancelAnimOut)
        .method("CancelItemOut", &G::CancelItemOut)
        .property("RectTrans", &G::RectTrans, &G::SetRectTrans)
        .property("Node", &G::Node, &G::SetNode)
        .property("ItemAnim", &G::ItemAnim)
        .property("SourceData", &G::SourceData, &G::SetSourceData)
        .property("Go", &G::Go)
        .field("typeIndex", &G::typeIndex)
        .field("transIndex", &G::transIndex)
        .field("dataIndex", &G::dataIndex)
        .field("dataIndexTuple", &G::dataIndexTuple)
        .field("animStatus", &G::animStatus)
        .field("dirtyData", &G::dirtyData);
}

JASPEL_WRAP(VozIrarozari_List_IndexTuple_Wrap, IndexTuple) {
    // Both values are required, as there is no empty constructor. IndexTuple(3, 7) has Item1 3 and
    // Item2 7.
    return Class<IndexTuple>().ctor<int32_t, int32_t>().field("Item1", &IndexTuple::Item1).field("Item2", &IndexTuple::Item2);
}

JASPEL_WRAP(VozIrarozari_List_ObjectFactory_Wrap, ObjectFactory) {
    using F = ObjectFactory;
    // Lambdas without member() act on the type, not on an object, and turn script types into
    // TypeInfo. They also separate the overloads: Pop takes a name or a type, UnInitObjectPool a
    // name, type or index. The three Check methods have empty bodies, so they accept any value,
    // null included, and do nothing. Mind the order of the trailing options:
    // InitInstanceObjectPool takes bCheckLimit before releaseStyle, InitReflectObjectPool the
    // other way round. A fifth argument of false turns the check off in the first, while the
    // fourth of the second is already the style.
    return Class<F>()
        .ctor<>()
        .method("SetLimit", &F::SetLimit, {arg("autoObjectPoolMaxNum"), arg("triggerReleaseLimit")})
        .method("Pop", +[](const Opt& typeName) { return F::Pop(typeName); }, {arg("typeName")})
        .method("Pop", +[](const TypePtr& type) { return F::Pop(Info(type)); }, {arg("type")})
        .method("CheckTypeIsPreserve", +[](const TypePtr&) {}, {arg("type")})
        .method("CheckFunctionIsPreserve", +[](const std::shared_ptr<MethodInfo>&) {}, {arg("methodInfo")})
        .method("CheckFieldIsPreserve", +[](const std::shared_ptr<FieldInfo>&) {}, {arg("fieldInfo")})
        .method("InitInstanceObjectPool",
                +[](const TypePtr& t, ObjCreateFunc f, int32_t defaultNum, int32_t maxCacheNum, bool check,
                    ObjectPoolReleaseStyle style) { return F::InitInstanceObjectPool(Info(t), std::move(f), defaultNum, maxCacheNum, check, style); },
                {arg("t"), arg("objCreateFunc"), arg("defaultNum"), arg("maxCacheNum"), opt("bCheckLimit", true),
                 opt("releaseStyle", ObjectPoolReleaseStyle::Manual)})
        .method("InitInstanceObjectPoolFast",
                +[](const TypePtr& t, ObjCreateFunc f, int32_t defaultNum, int32_t maxCacheNum, bool check,
                    ObjectPoolReleaseStyle style) { return F::InitInstanceObjectPoolFast(Info(t), std::move(f), defaultNum, maxCacheNum, check, style); },
                {arg("t"), arg("objCreateFunc"), arg("defaultNum"), arg("maxCacheNum"), opt("bCheckLimit", true),
                 opt("releaseStyle", ObjectPoolReleaseStyle::Manual)})
        .method("ModifyObjectPool", +[](const TypePtr& t, int32_t maxCacheNum) { F::ModifyObjectPool(Info(t), maxCacheNum); },
                {arg("t"), arg("maxCacheNum")})
        .method("InitReflectObjectPool", &F::InitReflectObjectPool,
                {arg("typeName"), arg("defaultNum"), arg("maxCacheNum"), opt("releaseStyle", ObjectPoolReleaseStyle::Manual),
                 opt("bCheckLimit", true)})
        .method("UnInitObjectPool", +[](const Opt& typeName) { F::UnInitObjectPool(typeName); }, {arg("typeName")})
        .method("UnInitObjectPool", +[](const TypePtr& type) { F::UnInitObjectPool(Info(type)); }, {arg("type")})
        .method("UnInitObjectPool", +[](int32_t index) { F::UnInitObjectPool(index); }, {arg("index")})
        .method("Clear", &F::Clear)
        .method("GetObjectPool", +[](const TypePtr& t) { return F::GetObjectPool(Info(t)); }, {arg("t")});
}

JASPEL_WRAP(VozIrarozari_List_BaseObjectPool_Wrap, BaseObjectPool) {
    using P = BaseObjectPool;
    // Defaults differ from the factory's: a pool built here without options gets defaultNum 1,
    // maxCacheNum 100 and the Auto release style, while the factory's init methods require both
    // numbers and default to Manual. UpdatePool repeats the same three defaults, so calling it
    // with only a new defaultNum also sends 100 and Auto, not the pool's present values.
    // OpenStatistics is bound without member() to a static flag, so switching it affects every
    // pool at once. Of the other properties, MaxCacheNum alone can be written.
    return Class<P>()
        .ctor<TypePtr, ObjCreateFunc, int32_t, int32_t, ObjectPoolReleaseStyle>(
            {arg("objectType"), arg("objCreateFunc"), opt("defaultNum", 1), opt("maxCacheNum", 100),
             opt("releaseStyle", ObjectPoolReleaseStyle::Auto)})
        .method("UpdatePool", &P::UpdatePool,
                {opt("defaultNum", 1), opt("maxCacheNum", 100), opt("releaseStyle", ObjectPoolReleaseStyle::Auto)})
        .method("Pop", &P::Pop)
        .method("Recovery", &P::Recovery, {arg("poolObject")})
        .method("Dispose", &P::Dispose)
        .property("ReleaseStyle", &P::ReleaseStyle)
        .property("MaxCacheNum", &P::MaxCacheNum, &P::SetMaxCacheNum)
        .property("CacheCount", &P::CacheCount)
        .property("ObjectType", member(+[](P* p) { return Of(p->ObjectType()); }))
        .property("IsDeclareObjCreateFunc", &P::IsDeclareObjCreateFunc)
        .property("TotalCreateCount", &P::TotalCreateCount)
        .property("TotalGcCount", &P::TotalGcCount)
        .property("OpenStatistics", +[] { return P::OpenStatistics; }, +[](bool on) { P::OpenStatistics = on; });
}

JASPEL_WRAP(VozIrarozari_List_ObjectTypeUtil_Wrap, ObjectTypeUtil) {
    using U = ObjectTypeUtil;
    // Types cross the border through Info on the way in and Of on the way out, so a lookup that
    // yields a null TypeInfo gives the script null. LoadType searches with bFindAll false unless
    // told otherwise. MainAssembly has a setter, and as it is a property of the utility, a change
    // is not limited to one lookup.
    return Class<U>()
        .ctor<>()
        .method("GetType", +[](const Opt& typeName) { return Of(U::GetType(typeName)); }, {arg("typeName")})
        .method("LoadType", +[](const Opt& typeName, bool findAll) { return Of(U::LoadType(typeName, findAll)); },
                {arg("typeName"), opt("bFindAll", false)})
        .method("CacheTypesByAssembly", &U::CacheTypesByAssembly, {arg("assemblyString")})
        .method("CreateInstance", +[](const TypePtr& t) { return U::CreateInstance(Info(t)); }, {arg("t")})
        .method("GetFields", +[](const TypePtr& t) { return U::GetFields(Info(t)); }, {arg("t")})
        .method("GetAttribute", +[](const std::shared_ptr<MemberInfo>& info, const TypePtr& attType) {
            // Just the attribute type needs translating; the member record is already the shared
            // object that the utility takes.
            return U::GetAttribute(info, Info(attType));
        }, {arg("info"), arg("attType")})
        .property("MainAssembly", &U::MainAssembly, &U::SetMainAssembly);
}

// The type utility's member and module records: what scripts read of them.
JASPEL_WRAP(VozIrarozari_List_MemberInfo_Wrap, MemberInfo) {
    // Scripts receive these records from calls such as GetFields and cannot create them.
    // DeclaringType goes through Of, so a member without a declaring type reads as null.
    return Class<MemberInfo>()
        .noConstructor()
        .property("Name", &MemberInfo::Name)
        .property("DeclaringType", member(+[](MemberInfo* m) { return Of(m->DeclaringType()); }));
}
JASPEL_WRAP(VozIrarozari_List_FieldInfo_Wrap, FieldInfo) {
    // Lists what a field adds, its type, again as null when there is none. Name and DeclaringType
    // are bound on MemberInfo.
    return Class<FieldInfo>().noConstructor().property("FieldType", member(+[](FieldInfo* f) { return Of(f->FieldType()); }));
}
JASPEL_WRAP(VozIrarozari_List_HostModule_Wrap, HostModule) {
    // Read-only and not constructible: a script can read the module's full name and nothing else
    // through this entry.
    return Class<HostModule>().noConstructor().property("FullName", &HostModule::FullName);
}

JASPEL_WRAP(VozIrarozari_List_RectTransformExtensions_Wrap, RectTransformExtensions) {
    using X = RectTransformExtensions;
    // All helpers take the transform, node or image as an ordinary first argument, so no object of
    // this class is needed. RelativeBounds has two overloads, and the casts tell them apart by
    // signature. Optional neighbours default to null: HorizontalLocalCenter(target, uiRoot) runs
    // with no left or right, pivots 0 and 1, and stretchArea false. GetNodePath includes the root
    // unless told not to. GetDeepChildList marks refChildList as filled, since the caller supplies
    // the list that receives the children, and includeInactive is false by default.
    return Class<X>()
        .noConstructor()
        .method("RelativeBounds", static_cast<E::Bounds (*)(E::RectTransform*)>(&X::RelativeBounds), {arg("content")})
        .method("RelativeBounds", static_cast<E::Bounds (*)(E::RectTransform*, E::Scenode*)>(&X::RelativeBounds),
                {arg("content"), arg("relativeTo")})
        .method("WorldBounds", &X::WorldBounds, {arg("content")})
        .method("GetRect", &X::GetRect, {arg("content"), arg("min"), arg("max")})
        .method("GetLocalCenter", &X::GetLocalCenter, {arg("rectTrans")})
        .method("GetWordCenter", &X::GetWordCenter, {arg("rectTrans")})
        .method("SetWordCenter", &X::SetWordCenter, {arg("rectTrans"), arg("center")})
        .method("SetRealSize", &X::SetRealSize, {arg("rectTrans"), arg("size")})
        .method("SetImageRealSize", &X::SetImageRealSize, {arg("image")})
        .method("HorizontalLocalCenter", &X::HorizontalLocalCenter,
                {arg("target"), arg("uiRoot"), opt("left", nullptr), opt("leftPivot", 0), opt("right", nullptr),
                 opt("rightPivot", 1), opt("stretchArea", false)})
        .method("VerticalLocalCenter", &X::VerticalLocalCenter,
                {arg("target"), arg("uiRoot"), opt("bottom", nullptr), opt("bottomPivot", 0), opt("top", nullptr),
                 opt("topPivot", 0), opt("stretchArea", false)})
        .method("LimitPosInSafeArea", &X::LimitPosInSafeArea, {arg("rectTrans"), arg("uiRoot"), opt("safeArea", 0)})
        .method("GetNodePath", &X::GetNodePath, {arg("node"), opt("root", nullptr), opt("includeRoot", true)})
        .method("GetNodeTransIndexes", &X::GetNodeTransIndexes, {arg("node"), opt("root", nullptr)})
        .method("GetDeepChildCount", &X::GetDeepChildCount, {arg("node")})
        .method("GetDeepChildList", &X::GetDeepChildList, {arg("node"), filled("refChildList"), opt("includeInactive", false)});
}
