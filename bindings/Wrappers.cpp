/*
 * Connects each wrapper class with the C++ type it describes and makes the whole set available to
 * script environments. A single macro table of wrapper and type pairs is expanded three times: to
 * declare the wrappers, to add a loader for each type, and to collect their records.
 * InstallWrappers hands over the registration function, which later receives an environment and
 * fills its type table. WrappedRecords is a separate path that needs no environment. To add a
 * type, write its wrapper, include the type's header and add one row, and all three expansions
 * follow.
 */
#include "bindings/Wrappers.h"

#include "bindings/ApplicationWraps.h"
#include "core/binding/AutoStaticCodeRegister.h"
#include "core/binding/HostArrays.h"
#include "core/host/JsActorlet.h"
#include "core/host/JsDropDown.h"
#include "core/host/JsPointerBehaviours.h"
#include "core/host/JsEnvManager.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/ResourceManager.h"
#include "core/host/UniApplication.h"
#include "core/host/WebSocketEvents.h"
#include "platform/ui/Image.h"
#include "ui/BaseImage.h"
#include "ui/CircleImage.h"
#include "ui/DebugPluginControl.h"
#include "ui/List/GridAndLoop.h"
#include "ui/List/GridLoopItem.h"
#include "ui/List/ListTypes.h"
#include "ui/List/MultiplyItemLoopList.h"
#include "ui/List/ObjectTypeUtil.h"
#include "ui/List/RectTransformExtensions.h"
#include "ui/PanzoExtend.h"
#include "ui/StringPunctuationFormatting.h"
#include "ui/Interaction/PointerRelays.h"
#include "ui/Interaction/ScrollSelector.h"
#include "ui/Interaction/UIPullToRefreshControl.h"

// The wrappers, each defined in its own file.
#define JASPEL_WRAPPERS(X)                                                   \
    X(VozIrarozari_JsBehaviour_Wrap, VozIrarozari::JsBehaviour)              \
    X(VozIrarozari_Obj2JS_Wrap, VozIrarozari::Obj2JS)                        \
    X(VozIrarozari_UniApplication_Wrap, VozIrarozari::UniApplication)        \
    X(VozIrarozari_UniApplicationHelper_Wrap, VozIrarozari::UniApplicationHelper) \
    X(VozIrarozari_JsBehaviourClick_Wrap, VozIrarozari::JsBehaviourClick)    \
    X(VozIrarozari_JsBehaviourDrag_Wrap, VozIrarozari::JsBehaviourDrag)      \
    X(VozIrarozari_JsDropDown_Wrap, VozIrarozari::JsDropDown)                \
    X(cp_ui_Dropdown_Wrap, cp::ui::Dropdown)                                 \
    X(VozIrarozari_JsActorlet_Wrap, VozIrarozari::JsActorlet)                \
    X(VozIrarozari_JsEnvManager_Wrap, VozIrarozari::JsEnvManager)            \
    X(VozIrarozari_JsLoader_Wrap, VozIrarozari::JsLoader)                    \
    X(VozIrarozari_BaseImage_Wrap, VozIrarozari::BaseImage)                  \
    X(VozIrarozari_List_ListAnimCfg_Wrap, VozIrarozari::List::ListAnimCfg)   \
    X(VozIrarozari_List_DirtyData_Wrap, VozIrarozari::List::DirtyData)       \
    X(VozIrarozari_List_GridLoopItem_Wrap, VozIrarozari::List::GridLoopItem) \
    X(cp_engine_Object_Wrap, cp::engine::Object)                             \
    X(cp_engine_Application_Wrap, cp::engine::Application)                   \
    X(cp_engine_Scenode_Wrap, cp::engine::Scenode)                           \
    X(cp_engine_Component_Wrap, cp::engine::Component)                       \
    X(cp_engine_Vector2_Wrap, cp::engine::Vector2)                           \
    X(cp_engine_Vector3_Wrap, cp::engine::Vector3)                           \
    X(cp_engine_Vector4_Wrap, cp::engine::Vector4)                           \
    X(cp_engine_Quaternion_Wrap, cp::engine::Quaternion)                     \
    X(cp_engine_Color_Wrap, cp::engine::Color)                               \
    X(cp_engine_Rect_Wrap, cp::engine::Rect)                                 \
    X(cp_engine_Bounds_Wrap, cp::engine::Bounds)                             \
    X(cp_engine_Matrix4x4_Wrap, cp::engine::Matrix4x4)                       \
    X(cp_ui_PointerEventData_Wrap, cp::ui::PointerEventData)                 \
    X(Jaspel_JSObject_Wrap, Jaspel::JSObject)                                \
    X(Jaspel_ByteValue_Wrap, Jaspel::ByteValue)                              \
    X(Jaspel_SByteValue_Wrap, Jaspel::SByteValue)                            \
    X(Jaspel_CharValue_Wrap, Jaspel::CharValue)                              \
    X(Jaspel_Int16Value_Wrap, Jaspel::Int16Value)                            \
    X(Jaspel_UInt16Value_Wrap, Jaspel::UInt16Value)                          \
    X(Jaspel_Int32Value_Wrap, Jaspel::Int32Value)                            \
    X(Jaspel_UInt32Value_Wrap, Jaspel::UInt32Value)                          \
    X(Jaspel_Int64Value_Wrap, Jaspel::Int64Value)                            \
    X(Jaspel_UInt64Value_Wrap, Jaspel::UInt64Value)                          \
    X(Jaspel_FloatValue_Wrap, Jaspel::FloatValue)                            \
    X(Jaspel_DoubleValue_Wrap, Jaspel::DoubleValue)                          \
    X(Jaspel_Type_Wrap, Jaspel::Type)                                        \
    X(Jaspel_JsEnv_Wrap, Jaspel::JsEnv)                                      \
    X(VozIrarozari_SingletonOfJsEnvManager_Wrap, VozIrarozari::Singleton<VozIrarozari::JsEnvManager>) \
    X(VozIrarozari_DebugPluginControl_Wrap, VozIrarozari::DebugPluginControl) \
    X(VozIrarozari_List_ScrollLayoutInfo_Wrap, VozIrarozari::List::ScrollLayoutInfo) \
    X(VozIrarozari_List_IDataCompare_Wrap, VozIrarozari::List::IDataCompare) \
    X(VozIrarozari_List_IElement_Wrap, VozIrarozari::List::IElement)         \
    X(VozIrarozari_List_IListItemAnim_Wrap, VozIrarozari::List::IListItemAnim) \
    X(VozIrarozari_List_Element_Wrap, VozIrarozari::List::Element)           \
    X(VozIrarozari_List_ListObjectBehaviour_Wrap, VozIrarozari::List::ListObjectBehaviour) \
    X(VozIrarozari_List_IndexTuple_Wrap, VozIrarozari::List::IndexTuple)     \
    X(VozIrarozari_List_ObjectFactory_Wrap, VozIrarozari::List::ObjectFactory) \
    X(VozIrarozari_List_BaseObjectPool_Wrap, VozIrarozari::List::BaseObjectPool) \
    X(VozIrarozari_List_ObjectTypeUtil_Wrap, VozIrarozari::List::ObjectTypeUtil) \
    X(VozIrarozari_List_RectTransformExtensions_Wrap, VozIrarozari::List::RectTransformExtensions) \
    X(cp_engine_RectTransform_Wrap, cp::engine::RectTransform)               \
    X(VozIrarozari_List_MemberInfo_Wrap, VozIrarozari::List::MemberInfo)     \
    X(VozIrarozari_List_FieldInfo_Wrap, VozIrarozari::List::FieldInfo)       \
    X(VozIrarozari_List_HostModule_Wrap, VozIrarozari::List::HostModule)     \
    X(cp_ui_Image_Wrap, cp::ui::Image) \
    X(VozIrarozari_MessageEventArgs_Wrap, VozIrarozari::MessageEventArgs)    \
    X(VozIrarozari_OpenEventArgs_Wrap, VozIrarozari::OpenEventArgs)          \
    X(VozIrarozari_List_GridAndLoopBase_Wrap, VozIrarozari::List::GridAndLoopBase) \
    X(VozIrarozari_List_GridAndLoop_Wrap, VozIrarozari::List::GridAndLoop) \
    X(VozIrarozari_ResourceManager_Wrap, VozIrarozari::ResourceManager) \
    X(VozIrarozari_ResourceManager_Game_Wrap, VozIrarozari::ResourceManager::Game) \
    X(VozIrarozari_PlexaLauncherWrapper_Wrap, VozIrarozari::PlexaLauncherWrapper) \
    X(cp_assets_Fetchables_Wrap, cp::assets::Fetchables) \
    X(VozIrarozari_List_MultiplyItemLoopList_Wrap, VozIrarozari::List::MultiplyItemLoopList) \
    X(VozIrarozari_List_MultiplyListDataContainer_Wrap, VozIrarozari::List::MultiplyListDataContainer) \
    X(VozIrarozari_PanzoExtend_Wrap, VozIrarozari::PanzoExtend) \
    X(VozIrarozari_StringPunctuationFormatting_Wrap, VozIrarozari::StringPunctuationFormatting) \
    X(cp_ui_Text_Wrap, cp::ui::Text) \
    X(cp_ui_Graphic_Wrap, cp::ui::Graphic) \
    X(VozIrarozari_CircleImage_Wrap, VozIrarozari::CircleImage) \
    X(VozIrarozari_UIClickBehaviour_Wrap, VozIrarozari::UIClickBehaviour) \
    X(VozIrarozari_UIDragBehaviour_Wrap, VozIrarozari::UIDragBehaviour) \
    X(VozIrarozari_UIHoverBehaviour_Wrap, VozIrarozari::UIHoverBehaviour) \
    X(VozIrarozari_PullToRefresh_UIPullToRefreshControl_Wrap, VozIrarozari::PullToRefresh::UIPullToRefreshControl) \
    X(VozIrarozari_ScrollSelectorView_Context_Wrap, VozIrarozari::ScrollSelectorView::Context) \
    X(VozIrarozari_ScrollSelectorView_ItemData_Wrap, VozIrarozari::ScrollSelectorView::ItemData) \
    X(VozIrarozari_ScrollSelectorView_ScrollSelectorColumn_Wrap, VozIrarozari::ScrollSelectorView::ScrollSelectorColumn) \
    X(VozIrarozari_ScrollSelectorView_Cell_Wrap, VozIrarozari::ScrollSelectorView::Cell) \
    X(VozIrarozari_ScrollSelectorView_ScrollView_Wrap, VozIrarozari::ScrollSelectorView::ScrollView)

// The declaration needs only the wrapper's name, so T goes unused, but the macro must still accept
// both values because every row passes two. The preprocessor splits a row at its commas:
// Singleton<JsEnvManager> is fine with its single template argument, while a type with two would
// be read as a third macro argument and needs an alias first.
#define DECLARE_WRAP(WRAP, T) JASPEL_WRAP_DECLARE(WRAP)
// This expansion has to stay outside the namespace below, since the wrappers are defined at global
// scope and a declaration inside it would name different classes. A row without a matching
// definition passes the compiler here and fails at link time. The reverse gives no error at all: a
// wrapper that is defined but has no row builds normally and is simply not registered by this
// table.
JASPEL_WRAPPERS(DECLARE_WRAP)
#undef DECLARE_WRAP

namespace JaspelStaticWrap {

namespace {
// Adds one loader per row to the type table of the given environment. It keeps no state of its
// own, so it can be run for more than one environment. The unnamed namespace hides it from other
// files, and InstallWrappers passes its address on.
void RegisterAll(Jaspel::EnvBinding& env) {
// The type is the key and the address of GetRegisterInfo is the loader; the function is not called
// here, so adding a row does not by itself ask for the class description. For example, the row for
// cp_ui_Image_Wrap becomes a call with TypeOf<cp::ui::Image>() and
// &cp_ui_Image_Wrap::GetRegisterInfo. TypeOf is applied to the real type, which is why this file
// includes the headers of the wrapped types.
#define ADD_LOADER(WRAP, T) env.Types().AddLazyStaticWrapLoader(Jaspel::TypeOf<T>(), &WRAP::GetRegisterInfo);
    // The rows have no separators between them, so the semicolon must be part of the macro.
    // Loaders are added in table order, and a row entered twice would add its loader twice.
    JASPEL_WRAPPERS(ADD_LOADER)
#undef ADD_LOADER
}
}  // namespace

// Passes on only the function's address. No type is registered in this call itself; that happens
// when RegisterAll is run with an environment.
void InstallWrappers() { AutoStaticCodeRegister::Install(&RegisterAll); }

// Returns the records in table order, starting with JsBehaviour. The vector belongs to the caller,
// but the pointers in it do not: they refer to the objects behind each wrapper's Record() and must
// not be deleted.
std::vector<const Jaspel::bind::ClassRecord*> WrappedRecords() {
    std::vector<const Jaspel::bind::ClassRecord*> out;
// Here the ampersand applies to the result of the call, so Record() runs for every row and the
// address of the record it refers to is stored. That differs from the loader macro, which takes
// the address of a function without calling it. As Record() yields an object and not a pointer, no
// entry is null.
#define ADD_RECORD(WRAP, T) out.push_back(&WRAP::Record());
    // Nothing is filtered out, so the result has exactly one entry per row, and a repeated row
    // would show up as a repeated entry.
    JASPEL_WRAPPERS(ADD_RECORD)
#undef ADD_RECORD
    return out;
}

}  // namespace JaspelStaticWrap
