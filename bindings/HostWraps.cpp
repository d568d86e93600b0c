// The framework's script host types: script-bound components, the environment manager, the module
// loader and the application object, as far as they exist.
#include "core/binding/Binder.h"
#include "core/host/JsActorlet.h"
#include "core/host/JsBehaviour.h"
#include "core/host/JsDropDown.h"
#include "core/host/JsPointerBehaviours.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "core/host/JsLoader.h"
#include "core/host/UniApplication.h"
#include "ui/DebugPluginControl.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari;
namespace E = cp::engine;

// Gives scripts their view of the hosts that run them: components and actorlets with script hooks,
// pointer and drop-down controls, the environment and its manager, the module loader, the
// application object and the debug command control. Nearly all entries point straight at C++
// members. The exceptions are the loader's methods and the manager's Instance, which go through
// small functions that handle null paths or hand out the shared object. A script starts at
// Instance and gets from the manager to the loader with GetJsLoader and to the environment with
// GetJSEnv.
JASPEL_WRAP(VozIrarozari_JsBehaviour_Wrap, JsBehaviour) {
    // The m_js entries are data members, so the hooks are reached as fields and not through
    // accessors. Scheduler may be called with the callback alone, in which case time is 0.
    return Class<JsBehaviour>()
        .ctor<>()
        .method("getJSObject", &JsBehaviour::getJSObject)
        .method("OnAnimationEventTrigger", &JsBehaviour::OnAnimationEventTrigger, {arg("param")})
        .method("Init", &JsBehaviour::Init)
        .method("GetResourceManager", &JsBehaviour::GetResourceManager)
        .method("OnDirectUIEvent", &JsBehaviour::OnDirectUIEvent, {arg("jsFunc")})
        .method("WriteLog", &JsBehaviour::WriteLog, {arg("content")})
        .method("OnUIEvent", &JsBehaviour::OnUIEvent, {arg("jsFunc")})
        .method("Scheduler", &JsBehaviour::Scheduler, {arg("callback"), opt("time", 0)})
        .method("FindUIItem", &JsBehaviour::FindUIItem, {arg("name")})
        .field("ModuleName", &JsBehaviour::ModuleName)
        .field("ExportName", &JsBehaviour::ExportName)
        .field("m_jsAwake", &JsBehaviour::m_jsAwake)
        .field("m_jsStart", &JsBehaviour::m_jsStart)
        .field("m_jsUpdate", &JsBehaviour::m_jsUpdate)
        .field("m_jsOnUIEvent", &JsBehaviour::m_jsOnUIEvent)
        .field("m_jsOnEnable", &JsBehaviour::m_jsOnEnable)
        .field("m_jsOnDisable", &JsBehaviour::m_jsOnDisable)
        .field("m_jsOnDestroy", &JsBehaviour::m_jsOnDestroy)
        .field("m_jsAnimationEvent", &JsBehaviour::m_jsAnimationEvent)
        .field("m_lstObj2JS", &JsBehaviour::m_lstObj2JS);
}

// A name paired with a scene node.
JASPEL_WRAP(VozIrarozari_Obj2JS_Wrap, Obj2JS) {
    // The obj member is a handle, not a raw pointer, so it needs a pair of lambdas: reading
    // unwraps it with Get() and writing assigns the raw node to the handle. Binding the member
    // directly would show scripts the handle type instead of a Scenode.
    return Class<Obj2JS>()
        .ctor<>()
        .field("name", &Obj2JS::name)
        .field("obj", member(+[](Obj2JS* o) { return o->obj.Get(); }),
                  member(+[](Obj2JS* o, E::Scenode* node) { o->obj = node; }));
}

JASPEL_WRAP(VozIrarozari_UniApplication_Wrap, UniApplication) {
    // The three queries are methods, so scripts must call them with parentheses. The two hooks for
    // entering background and foreground are fields.
    return Class<UniApplication>()
        .ctor<>()
        .method("IsFocused", &UniApplication::IsFocused)
        .method("IsMobile", &UniApplication::IsMobile)
        .method("IsPlaying", &UniApplication::IsPlaying)
        .field("m_jsOnEnterBackground", &UniApplication::m_jsOnEnterBackground)
        .field("m_jsOnEnterForeground", &UniApplication::m_jsOnEnterForeground);
}

// Registered with a default constructor and nothing more, so scripts can name and create the type
// but find no members listed for it.
JASPEL_WRAP(VozIrarozari_UniApplicationHelper_Wrap, UniApplicationHelper) { return Class<UniApplicationHelper>().ctor<>(); }

JASPEL_WRAP(VozIrarozari_JsActorlet_Wrap, JsActorlet) {
    // Close to JsBehaviour's list but not interchangeable with it: the hooks have no m_ prefix,
    // the getter is spelled GetJsObject and not getJSObject, and Init takes initByAwake, which has
    // no default and so must be passed. Script code moved from one host to the other has to change
    // these names.
    return Class<JsActorlet>()
        .ctor<>()
        .method("GetJsObject", &JsActorlet::GetJsObject)
        .method("Init", &JsActorlet::Init, {arg("initByAwake")})
        .method("GetResourceManager", &JsActorlet::GetResourceManager)
        .field("moduleName", &JsActorlet::moduleName)
        .field("exportName", &JsActorlet::exportName)
        .field("jsAwake", &JsActorlet::jsAwake)
        .field("jsStart", &JsActorlet::jsStart)
        .field("jsUpdate", &JsActorlet::jsUpdate)
        .field("jsFixedUpdate", &JsActorlet::jsFixedUpdate)
        .field("jsOnEnable", &JsActorlet::jsOnEnable)
        .field("jsOnDisable", &JsActorlet::jsOnDisable)
        .field("jsOnDestroy", &JsActorlet::jsOnDestroy)
        .field("jsOnRectTransformDimensionsChange", &JsActorlet::jsOnRectTransformDimensionsChange)
        .field("jsOnRenderObject", &JsActorlet::jsOnRenderObject);
}

namespace {
// The shared manager, reached by scripts as JsEnvManager.Instance (a member of its singleton base).
JsEnvManager* SharedManager() { return &JsEnvManager::Instance(); }

// The loader's script API takes nullable strings: a null path is the host's error, not a "".
const std::string& NotNullPath(const std::optional<std::string>& path) {
    // An empty optional stands for a script null and is rejected here, while an empty string
    // passes through to the loader. The reference returned below points into the caller's
    // optional, so it must not outlive that argument.
    if (!path) throw NullReferenceException("null reference: the path is null");
    return *path;
}
bool LoaderIsESM(JsLoader* loader, const std::optional<std::string>& specifier) {
    // The check runs before the loader is entered, so a null specifier raises the exception and
    // IsESM is not called.
    return loader->IsESM(NotNullPath(specifier));
}
bool LoaderFileExists(JsLoader* loader, const std::optional<std::string>& filepath) {
    // A null path is an error here too, not a plain false answer for a file that does not exist.
    return loader->FileExists(NotNullPath(filepath));
}
// The debugPath argument works in both directions. It is copied into a local string, with null
// turned into "", then passed to the loader and moved back after the read. If it comes in as null
// and the loader leaves the string alone, the script gets "" back and not null. If ReadFile
// throws, the write-back is skipped and debugPath keeps its old value. The text itself is returned
// as an optional, so a null result can reach the script.
std::optional<std::string> LoaderReadFile(JsLoader* loader, const std::optional<std::string>& filepath,
                                          std::optional<std::string>& debugPath) {
    // This throws ArgumentNullException, whereas IsESM and FileExists throw NullReferenceException
    // for the same null path. Keep the types apart if scripts tell them apart. It comes first so
    // that debugPath is untouched on failure.
    if (!filepath) throw ArgumentNullException("argument null: the file path is null");
    std::string path = debugPath.value_or("");
    auto text = loader->ReadFile(*filepath, path);
    debugPath = std::move(path);
    return text;
}
}  // namespace

JASPEL_WRAP(VozIrarozari_SingletonOfJsEnvManager_Wrap, Singleton<JsEnvManager>) {
    // Instance is bound to a free function without member(), so it is read from the type and needs
    // no object. It has no setter, which means scripts cannot swap the manager. SharedManager
    // takes the address of what Instance() returns, so scripts and C++ work on the same object.
    return Class<Singleton<JsEnvManager>>().noConstructor().property("Instance", &SharedManager);
}

JASPEL_WRAP(VozIrarozari_JsEnvManager_Wrap, JsEnvManager) {
    // Init() without arguments passes -1 as debugPort and null as debugRoot; Init(9000) replaces
    // the port and still leaves the root null. ResetJSEnv() likewise passes null for reloadChunks.
    // Eval and CSImport have no defaults, so their arguments must be given in full.
    return Class<JsEnvManager>()
        .ctor<>()
        .method("Init", &JsEnvManager::Init, {opt("debugPort", -1), opt("debugRoot", nullptr)})
        .method("IsEnvValid", &JsEnvManager::IsEnvValid)
        .method("CSImport", &JsEnvManager::CSImport, {arg("modulename"), arg("exportee")})
        .method("Eval", &JsEnvManager::Eval, {arg("module")})
        .method("GetJsLoader", &JsEnvManager::GetJsLoader)
        .method("SetAppLaunch", &JsEnvManager::SetAppLaunch)
        .method("IsAppLaunch", &JsEnvManager::IsAppLaunch)
        .method("GetJSEnv", &JsEnvManager::GetJSEnv)
        .method("Tick", &JsEnvManager::Tick)
        .method("Dispose", &JsEnvManager::Dispose)
        .method("ResetJSEnv", &JsEnvManager::ResetJSEnv, {opt("reloadChunks", nullptr)})
        .field("OnJsEnvCreate", &JsEnvManager::OnJsEnvCreate);
}

JASPEL_WRAP(VozIrarozari_JsLoader_Wrap, JsLoader) {
    // A loader is created either with a root, which may be null, or with no argument at all. The
    // three methods are bound to the free functions above through member(), which makes their
    // first parameter the loader object; binding JsLoader's own methods here would skip the null
    // checks and the debugPath write-back. GameSrcRoot is read and written through accessors.
    return Class<JsLoader>()
        .ctor<std::optional<std::string>>({arg("root")})
        .ctor<>()
        .method("IsESM", member(&LoaderIsESM), {arg("specifier")})
        .method("FileExists", member(&LoaderFileExists), {arg("filepath")})
        .method("ReadFile", member(&LoaderReadFile), {arg("filepath"), arg("debugPath")})
        .property("GameSrcRoot", &JsLoader::GameSrcRoot, &JsLoader::SetGameSrcRoot);
}

JASPEL_WRAP(Jaspel_JsEnv_Wrap, JsEnv) {
    // Scripts cannot construct an environment and have to be given an existing one, for example by
    // the manager's GetJSEnv. The cast on ExecuteModule picks the signature that takes one
    // filename and returns nothing, so this entry gives the script no module result. Index has no
    // setter and is read-only.
    return Class<JsEnv>()
        .noConstructor()
        .method("ExecuteModule", static_cast<void (JsEnv::*)(const std::string&)>(&JsEnv::ExecuteModule), {arg("filename")})
        .method("ClearModuleCache", &JsEnv::ClearModuleCache)
        .method("Tick", &JsEnv::Tick)
        .method("Dispose", &JsEnv::Dispose)
        .method("ReleaseFunctionsAndObjects", &JsEnv::ReleaseFunctionsAndObjects)
        .property("Index", &JsEnv::Index);
}

JASPEL_WRAP(VozIrarozari_JsBehaviourClick_Wrap, JsBehaviourClick) {
    // The handler and its hook are separate entries: OnPointerClick is the method that receives
    // the event, m_jsOnPointerClick the field that holds the script side.
    return Class<JsBehaviourClick>()
        .ctor<>()
        .method("OnPointerClick", &JsBehaviourClick::OnPointerClick, {arg("eventData")})
        .field("m_jsOnPointerClick", &JsBehaviourClick::m_jsOnPointerClick);
}

JASPEL_WRAP(VozIrarozari_JsBehaviourDrag_Wrap, JsBehaviourDrag) {
    // Six pointer events, each with a handler method and a hook field of the matching name. A new
    // event needs both entries, or scripts will see one half of the pair.
    return Class<JsBehaviourDrag>()
        .ctor<>()
        .method("OnPointerEnter", &JsBehaviourDrag::OnPointerEnter, {arg("eventData")})
        .method("OnPointerDown", &JsBehaviourDrag::OnPointerDown, {arg("eventData")})
        .method("OnPointerUp", &JsBehaviourDrag::OnPointerUp, {arg("eventData")})
        .method("OnPointerClick", &JsBehaviourDrag::OnPointerClick, {arg("eventData")})
        .method("OnPointerExit", &JsBehaviourDrag::OnPointerExit, {arg("eventData")})
        .method("OnPointerMove", &JsBehaviourDrag::OnPointerMove, {arg("eventData")})
        .field("m_jsOnPointerEnter", &JsBehaviourDrag::m_jsOnPointerEnter)
        .field("m_jsOnPointerDown", &JsBehaviourDrag::m_jsOnPointerDown)
        .field("m_jsOnPointerUp", &JsBehaviourDrag::m_jsOnPointerUp)
        .field("m_jsOnPointerMove", &JsBehaviourDrag::m_jsOnPointerMove)
        .field("m_jsOnPointerClick", &JsBehaviourDrag::m_jsOnPointerClick)
        .field("m_jsOnPointerExit", &JsBehaviourDrag::m_jsOnPointerExit);
}

JASPEL_WRAP(VozIrarozari_JsDropDown_Wrap, JsDropDown) {
    // RemoveListener takes no argument, so a script cannot say which callback it means;
    // AddListener does take one. OnSelect is listed as a handler, but of the two event methods it
    // is OnPointerClick that has a hook field here.
    return Class<JsDropDown>()
        .ctor<>()
        .method("AddListener", &JsDropDown::AddListener, {arg("callBack")})
        .method("RemoveListener", &JsDropDown::RemoveListener)
        .method("OnPointerClick", &JsDropDown::OnPointerClick, {arg("eventData")})
        .method("OnSelect", &JsDropDown::OnSelect, {arg("eventData")})
        .field("m_jsOnPointerClick", &JsDropDown::m_jsOnPointerClick);
}

// The toolkit's drop-down control, whose members a JsDropDown has too.
JASPEL_WRAP(cp_ui_Dropdown_Wrap, cp::ui::Dropdown) {
    using D = cp::ui::Dropdown;
    // Scripts cannot create the toolkit control through this entry. Its value goes through Value
    // and SetValue, so a script assignment runs the control's setter and does not write a field.
    return Class<D>().noConstructor().property("value", &D::Value, &D::SetValue);
}

JASPEL_WRAP(VozIrarozari_DebugPluginControl_Wrap, DebugPluginControl) {
    // The three AddCommand variants have different script names but the same argument names, so a
    // script picks one by name and not by overload. Each takes its callback type from its own C++
    // signature. ExecuteCommand receives a single command argument.
    return Class<DebugPluginControl>()
        .ctor<>()
        .method("AddCommand", &DebugPluginControl::AddCommand, {arg("command"), arg("description"), arg("callback")})
        .method("AddCommand1", &DebugPluginControl::AddCommand1, {arg("command"), arg("description"), arg("callback")})
        .method("AddCommand2", &DebugPluginControl::AddCommand2, {arg("command"), arg("description"), arg("callback")})
        .method("ExecuteCommand", &DebugPluginControl::ExecuteCommand, {arg("command")});
}
