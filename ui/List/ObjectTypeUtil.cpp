/*
 * Keeps a process-wide registry of modules, types and factories, and answers lookups by name
 * against it. Registration fills the module list and the factory table; a lookup turns a name into
 * a TypeInfo pointer, and that pointer, not the name, then selects the factory, the fields and the
 * attributes. Results are cached beside the registry, so what is registered late may not be seen
 * by a query that has already been answered. Nothing here takes a lock beyond the one-time
 * construction of the registry.
 */
#include "ui/List/ObjectTypeUtil.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "core/binding/Binder.h"
#include "ui/List/GridLoopItem.h"

namespace VozIrarozari::List {

using Jaspel::HostObject;
using Jaspel::TypeInfo;

namespace {
constexpr const char* kMainModule = "BrimloMain";
// The modules of the global lookup: the framework's own and the core library.
constexpr const char* kGlobalModules[] = {"VozIrarozari", "System"};

struct Registry {
    Registry();
    // Works on the members directly because it runs inside the constructor of the static in R();
    // calling R() or RegisterType from here would re-enter that initialisation.
    void Add(const std::string& module, const TypeInfo* type, ObjectTypeUtil::Factory make) {
        std::shared_ptr<HostModule> m;
        for (auto& existing : modules)
            if (existing->FullName() == module) m = existing;
        if (!m) modules.push_back(m = std::make_shared<HostModule>(module));
        m->AddType(type);
        factories[type] = std::move(make);
    }
    template <class T>
    static HostObject Make() {
        return HostObject::Ref(std::make_shared<T>());
    }
    template <class E>
    static HostObject MakeArray() {
        return HostObject::Ref(std::make_shared<std::vector<E>>());
    }
    std::vector<std::shared_ptr<HostModule>> modules;  // load order
    std::unordered_map<const TypeInfo*, ObjectTypeUtil::Factory> factories;
    // Keyed by declaring type and member name; each list keeps registration order, which decides
    // the match in GetAttribute.
    std::map<std::pair<const TypeInfo*, std::string>, std::vector<HostObject>> attributes;
    std::shared_ptr<HostModule> main;
    // The list is copied but the modules are shared, so a type added later to a listed module is
    // still found, while a module registered later is not.
    std::optional<std::vector<std::shared_ptr<HostModule>>> loaded;  // the search-all list, taken once
    // The key is the text as it was asked for, so "Foo" and "Foo, System" get separate entries for
    // the same type.
    std::unordered_map<std::string, const TypeInfo*> typeMap = [] {
        std::unordered_map<std::string, const TypeInfo*> m;
        m.reserve(500);
        return m;
    }();
    std::unordered_map<const TypeInfo*, std::vector<std::shared_ptr<FieldInfo>>> fieldCache;
    std::map<std::pair<std::pair<const TypeInfo*, std::string>, const TypeInfo*>, HostObject> attCache;
};
// The modules that exist from the start: the framework's own types, the core library's arrays, and an empty
// main module that the app's own code fills.
Registry::Registry() {
    modules.push_back(std::make_shared<HostModule>("VozIrarozari"));
    Add("VozIrarozari", Jaspel::TypeOf<Element>(), &Make<Element>);
    Add("VozIrarozari", Jaspel::TypeOf<GridLoopItem>(), &Make<GridLoopItem>);
    Add("VozIrarozari", Jaspel::TypeOf<ScrollLayoutInfo>(), &Make<ScrollLayoutInfo>);
    Add("VozIrarozari", Jaspel::TypeOf<BaseObjectPool>(), &Make<BaseObjectPool>);
    // No "System" module exists yet, so this first Add makes it. The load order becomes
    // VozIrarozari, System, main.
    Add("System", Jaspel::TypeOf<std::vector<int32_t>>(), &MakeArray<int32_t>);
    Add("System", Jaspel::TypeOf<std::vector<std::string>>(), &MakeArray<std::string>);
    Add("System", Jaspel::TypeOf<std::vector<double>>(), &MakeArray<double>);
    Add("System", Jaspel::TypeOf<std::vector<HostObject>>(), &MakeArray<HostObject>);
    modules.push_back(std::make_shared<HostModule>(kMainModule));
}

Registry& R() {
    static Registry r;
    return r;
}
std::shared_ptr<HostModule> FindModule(const std::string& name) {
    for (auto& m : R().modules)
        if (m->FullName() == name) return m;
    return nullptr;
}
// Accepts a null module so that the result of FindModule can be passed straight in. The first type
// with the name wins.
const TypeInfo* InModule(const HostModule* m, const std::string& name) {
    if (!m) return nullptr;
    for (const TypeInfo* t : m->Types())
        if (t->name == name) return t;
    return nullptr;
}
// The throwing counterpart of FindModule, for callers that cannot go on without the module.
std::shared_ptr<HostModule> LoadModule(const std::string& name) {
    if (auto m = FindModule(name)) return m;
    throw std::runtime_error("no module named '" + name + "' is loaded");
}
}  // namespace

std::shared_ptr<HostModule> ObjectTypeUtil::RegisterModule(const std::string& name) {
    if (auto m = FindModule(name)) return m;
    auto m = std::make_shared<HostModule>(name);
    R().modules.push_back(m);
    return m;
}

// Shortens the module list only. A main module already held, the search-all list, cached names and
// factories keep their entries.
void ObjectTypeUtil::RemoveModule(const std::string& name) {
    std::erase_if(R().modules, [&](const auto& m) { return m->FullName() == name; });
}

// The name check keeps a repeated registration from listing a type twice, while the factory is
// replaced each time, so the last one registered is used. A null factory is stored too, and
// CreateInstance reports it.
void ObjectTypeUtil::RegisterType(const std::string& module, const TypeInfo* type, Factory make) {
    auto m = RegisterModule(module);
    if (!InModule(m.get(), type->name)) m->AddType(type);
    R().factories[type] = std::move(make);
}

void ObjectTypeUtil::AddAttribute(const TypeInfo* declaring, const std::string& member, HostObject attribute) {
    R().attributes[{declaring, member}].push_back(std::move(attribute));
}

// Resolved on first use and then held; setting it to null makes the next read look the default up
// again.
std::shared_ptr<HostModule> ObjectTypeUtil::MainAssembly() {
    if (!R().main) R().main = LoadModule(kMainModule);
    return R().main;
}

void ObjectTypeUtil::SetMainAssembly(std::shared_ptr<HostModule> module) { R().main = std::move(module); }

const TypeInfo* ObjectTypeUtil::LoadType(const std::optional<std::string>& typeName, bool bFindAll) {
    if (!typeName) return nullptr;
    const std::string& name = *typeName;
    // (a) the global lookup: "Type, Module" names the module; a plain name searches the framework and core.
    if (auto comma = name.find(','); comma != std::string::npos) {
        std::string type = name.substr(0, comma), module = name.substr(comma + 1);
        // Strips spaces only. For text that is all spaces the first erase empties the string, and
        // in the second npos + 1 wraps to 0, which is valid on an empty string.
        auto trim = [](std::string& s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
        };
        // "Foo, System" splits at the comma into "Foo" and " System"; trimming is what lets the
        // second part equal the module name.
        trim(type);
        trim(module);
        if (const TypeInfo* t = InModule(FindModule(module).get(), type)) return t;
    } else {
        for (const char* g : kGlobalModules)
            if (const TypeInfo* t = InModule(FindModule(g).get(), name)) return t;
    }
    // (b) the main module, (c) every module.
    if (const TypeInfo* t = InModule(MainAssembly().get(), name)) return t;
    if (bFindAll) {
        if (!R().loaded) R().loaded = R().modules;
        for (const auto& m : *R().loaded)
            if (const TypeInfo* t = InModule(m.get(), name)) return t;
    }
    return nullptr;
}

const TypeInfo* ObjectTypeUtil::GetType(const std::optional<std::string>& typeName) {
    if (!typeName || typeName->empty()) return nullptr;
    // Only successful lookups are stored, so a name that failed is searched again on the next
    // call.
    if (auto it = R().typeMap.find(*typeName); it != R().typeMap.end()) return it->second;
    const TypeInfo* t = LoadType(typeName, true);
    if (t) R().typeMap.emplace(*typeName, t);
    return t;
}

void ObjectTypeUtil::CacheTypesByAssembly(const std::optional<std::string>& assemblyString) {
    auto m = LoadModule(assemblyString.value_or(""));
    for (const TypeInfo* t : m->Types()) {
        if (t->name.empty()) throw std::runtime_error("FullName == null");
        // emplace leaves an existing entry alone: a name that GetType has already resolved keeps
        // its type.
        R().typeMap.emplace(t->name, t);
    }
}

HostObject ObjectTypeUtil::CreateInstance(const TypeInfo* t) {
    // Checked outside the try because the handler below reads t->name.
    if (!t) throw std::runtime_error("===创建实例失败the type is null");
    try {
        if (t->kind == Jaspel::TypeKind::Array && !t->element) throw std::runtime_error("t.GetElementType() is null");
        auto it = R().factories.find(t);
        // The second test catches types registered by name only, such as abstract ones, whose
        // stored function is empty.
        if (it == R().factories.end() || !it->second)
            throw std::runtime_error("'" + t->name + "' is not registered with a way to make one");
        return it->second();
    } catch (const std::exception& e) {
        // Errors thrown by the factory itself also pass through here, so the message names the
        // type that was being made.
        throw std::runtime_error(t->name + "===创建实例失败" + e.what());
    }
}

// Walks from the type up through its bases and keeps instance fields that have a getter, whose
// result type serves as the field type. The finished list is cached, even when empty, so binder
// records added after the first call for a type do not show up. Callers get their own vector, but
// the FieldInfo objects are shared.
std::vector<std::shared_ptr<FieldInfo>> ObjectTypeUtil::GetFields(const TypeInfo* t) {
    if (!t) return {};
    auto it = R().fieldCache.find(t);
    if (it != R().fieldCache.end()) return it->second;
    std::vector<std::shared_ptr<FieldInfo>> out;
    // The type's own declared fields, then its bases'.
    for (const TypeInfo* cur = t; cur; cur = cur->BaseType())
        for (const Jaspel::bind::ClassRecord* rec : Jaspel::bind::AllRecords()) {
            if (rec->type != cur) continue;
            for (const auto& m : rec->members)
                if (m.kind == Jaspel::bind::MemberKind::Field && !m.isStatic && m.getter)
                    out.push_back(std::make_shared<FieldInfo>(cur, m.name, m.getter->result));
        }
    R().fieldCache.emplace(t, out);
    return out;
}

// Finds the first registered attribute whose type is attType or derives from it. A miss is cached
// as well, so AddAttribute has to run before the first query for that member and attribute type.
HostObject ObjectTypeUtil::GetAttribute(const std::shared_ptr<MemberInfo>& info, const TypeInfo* attType) {
    if (!info) throw Jaspel::NullReferenceException();
    std::pair<const TypeInfo*, std::string> member{info->DeclaringType(), info->Name()};
    auto key = std::make_pair(member, attType);
    if (auto it = R().attCache.find(key); it != R().attCache.end()) return it->second;
    HostObject found;
    if (auto it = R().attributes.find(member); it != R().attributes.end())
        for (const HostObject& a : it->second)
            if (attType && attType->IsAssignableFrom(a.Type())) {
                found = a;
                break;
            }
    R().attCache.emplace(key, found);
    return found;
}

}  // namespace VozIrarozari::List
