/*
 * Recycles objects through pools that live in two separate registries: a map keyed by type and a
 * list addressed by index. Popping takes a cached object or creates one, attaches it to its pool
 * and then initialises it; disposing an attached element hands it back through the pool's
 * Recovery. Pools in the map whose style is Auto are also tracked in registration order, so that
 * popping a type with no pool yet can first drop the oldest of them. Indexed pools take no part in
 * that release.
 */
#include "ui/List/ObjectPool.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Log.h"
#include "ui/List/ObjectTypeUtil.h"

namespace VozIrarozari::List {

using Jaspel::TypeInfo;

std::string IElement::ToString() const { return Jaspel::RuntimeTypeOf(*this)->name; }

// An object belongs to at most one pool at a time: attaching one that is already out throws, as
// does detaching one that has no pool.
void Element::Attach(const std::shared_ptr<BaseObjectPool>& pool) {
    if (m_pool) throw std::runtime_error("========poolObject 创建异常========" + ToString());
    m_pool = pool;
}

void Element::UnAttach() {
    if (!m_pool) throw std::runtime_error("========poolObject 销毁异常========" + ToString());
    m_pool = nullptr;
}

// The OnDispose hook runs even for an object without a pool. The return needs a shared owner: if
// weak_from_this yields nothing, the object is not cached.
void Element::Dispose() {
    OnDispose();
    if (!m_pool) return;
    auto self = weak_from_this().lock();
    auto pool = m_pool;  // Recovery detaches this object
    if (self) pool->Recovery(self);
}

// ---- BaseObjectPool ----

BaseObjectPool::BaseObjectPool(const TypeInfo* objectType, ObjCreateFunc objCreateFunc, int32_t defaultNum,
                               int32_t maxCacheNum, ObjectPoolReleaseStyle releaseStyle)
    : m_releaseStyle(releaseStyle), m_objectType(objectType), m_objCreateFunc(std::move(objCreateFunc)),
      m_maxCacheNum(maxCacheNum) {
    // Objects made here stay unattached until Pop, since shared_from_this cannot be used during
    // construction.
    for (int32_t i = 0; i < defaultNum; ++i) m_cacheList.push_back(Create());
}

// The creation function takes precedence over the type; with neither, the result is null, which
// Pop passes on to its caller.
std::shared_ptr<IElement> BaseObjectPool::Create() {
    if (OpenStatistics) ++m_totalCreateNum;
    if (m_objCreateFunc) return m_objCreateFunc();
    if (!m_objectType) return nullptr;
    return ObjectTypeUtil::CreateInstance(m_objectType).As<IElement>();
}

void BaseObjectPool::UpdatePool(int32_t defaultNum, int32_t maxCacheNum, ObjectPoolReleaseStyle releaseStyle) {
    m_maxCacheNum = maxCacheNum;
    m_releaseStyle = releaseStyle;
    // Only tops the cache up: with 3 cached and a defaultNum of 5, two are created; with 8 cached,
    // nothing is added or trimmed.
    for (int32_t n = CacheCount(); n < defaultNum; ++n) m_cacheList.push_back(Create());
}

std::shared_ptr<IElement> BaseObjectPool::Pop() {
    std::shared_ptr<IElement> obj;
    if (!m_cacheList.empty()) {
        // The most recently returned object is reused first.
        obj = std::move(m_cacheList.back());
        m_cacheList.pop_back();
    } else {
        obj = Create();
    }
    if (!obj) return nullptr;
    // Attached before Init, so that initialisation already runs with the pool set.
    obj->Attach(shared_from_this());
    obj->Init();
    return obj;
}

void BaseObjectPool::Recovery(const std::shared_ptr<IElement>& poolObject) {
    if (!poolObject) throw Jaspel::NullReferenceException();
    // A full cache does not keep the object, so a maximum of 0 caches nothing.
    if (CacheCount() >= m_maxCacheNum) {
        if (OpenStatistics) ++m_gcCount;
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    poolObject->UnAttach();  // throws for an object that is not out of a pool: nothing is cached then
    m_cacheList.push_back(poolObject);
}

void BaseObjectPool::Dispose() {
    m_cacheList.clear();
    m_objCreateFunc = nullptr;
}

// ---- ObjectFactory ----

namespace {
struct Tables {
    std::unordered_map<const TypeInfo*, PoolPtr> map;
    std::vector<PoolPtr> list = [] {
        std::vector<PoolPtr> v;
        v.reserve(100);
        return v;
    }();
    // Types of the Auto pools in the map, oldest registration first; ExecuteAutoRelease relies on
    // this order.
    std::vector<const TypeInfo*> autoKeys;
    int32_t autoMax = 100, trigger = 20;
};
Tables& T() {
    static Tables t;
    return t;
}
// Keeps a type listed exactly while its pool is registered as Auto. A type already listed keeps
// its place, so updating its pool does not make it count as newer.
void KeepAutoInStep(const TypeInfo* type, ObjectPoolReleaseStyle style) {
    auto& keys = T().autoKeys;
    auto it = std::find(keys.begin(), keys.end(), type);
    if (style == ObjectPoolReleaseStyle::Auto && it == keys.end()) keys.push_back(type);
    if (style != ObjectPoolReleaseStyle::Auto && it != keys.end()) keys.erase(it);
}
const TypeInfo* Resolve(const std::optional<std::string>& typeName) {
    const TypeInfo* t = ObjectTypeUtil::GetType(typeName);
    if (!t) throw std::runtime_error("不存在的泛型===" + typeName.value_or(""));
    return t;
}
}  // namespace

void ObjectFactory::SetLimit(int32_t autoObjectPoolMaxNum, int32_t triggerReleaseLimit) {
    T().autoMax = autoObjectPoolMaxNum;
    T().trigger = triggerReleaseLimit;
}

void ObjectFactory::AddSinglePool(const TypeInfo* type, PoolPtr pool) {
    // Read before the pool pointer is moved into the map and left empty.
    ObjectPoolReleaseStyle style = pool->ReleaseStyle();
    T().map[type] = std::move(pool);
    KeepAutoInStep(type, style);
}

void ObjectFactory::RemoveSinglePool(const TypeInfo* type) {
    auto it = T().map.find(type);
    if (it == T().map.end()) return;
    // Off the auto-release list whatever the pool's style became since it was registered.
    std::erase(T().autoKeys, type);
    // Held locally so that the pool outlives its map entry and is disposed once the registry no
    // longer refers to it.
    PoolPtr pool = std::move(it->second);
    T().map.erase(it);
    pool->Dispose();
}

// Trims back to autoMax, but only once the excess is above the trigger. With 100 and 20, 120 types
// release nothing, while 121 give a count of 21 and the 21 oldest go, leaving 100.
void ObjectFactory::ExecuteAutoRelease() {
    int32_t count = static_cast<int32_t>(T().autoKeys.size()) - T().autoMax;
    if (count <= T().trigger || count <= 0) return;
    // Copied because RemoveSinglePool erases from autoKeys during the loop.
    std::vector<const TypeInfo*> oldest(T().autoKeys.begin(), T().autoKeys.begin() + count);
    for (const TypeInfo* t : oldest) RemoveSinglePool(t);
}

std::shared_ptr<IElement> ObjectFactory::Pop(const std::optional<std::string>& typeName) { return Pop(Resolve(typeName)); }

std::shared_ptr<IElement> ObjectFactory::Pop(const TypeInfo* type) {
    if (!type) return nullptr;
    auto it = T().map.find(type);
    if (it == T().map.end()) {
        // Released before the new pool is added, so it cannot be among those removed.
        ExecuteAutoRelease();
        CheckTypeIsPreserve(type);
        AddSinglePool(type, std::make_shared<BaseObjectPool>(type, nullptr, 1, PoolSize, ObjectPoolReleaseStyle::Auto));
        it = T().map.find(type);
    }
    // This copy keeps the pool alive should creating or initialising the object change the
    // registry.
    PoolPtr pool = it->second;
    return pool->Pop();
}

std::shared_ptr<IElement> ObjectFactory::PopIndexed(int32_t poolIndex) {
    auto& list = T().list;
    if (poolIndex < 0 || poolIndex >= static_cast<int32_t>(list.size())) {
        cp::engine::EngineLog::Error("poolIndex:" + std::to_string(poolIndex) + " >= poolSize:" + std::to_string(list.size()));
        return nullptr;
    }
    // An emptied slot gives null without a log entry, unlike an index out of range.
    PoolPtr pool = list[poolIndex];
    return pool ? pool->Pop() : nullptr;
}

// For a type already in the map, only sizes and style change: the existing pool keeps its own
// creation function and the one passed in is dropped.
PoolPtr ObjectFactory::CreateOrUpdate(const TypeInfo* t, ObjCreateFunc f, int32_t defaultNum, int32_t maxCacheNum,
                                      ObjectPoolReleaseStyle style) {
    // The editor's size advice is logged only inside the editor.
    if (PoolPtr pool = GetObjectPool(t)) {
        pool->UpdatePool(defaultNum, maxCacheNum, style);
        KeepAutoInStep(t, style);
        return pool;
    }
    auto pool = std::make_shared<BaseObjectPool>(t, std::move(f), defaultNum, maxCacheNum, style);
    AddSinglePool(t, pool);
    return pool;
}

PoolPtr ObjectFactory::InitInstanceObjectPool(const TypeInfo* t, ObjCreateFunc objCreateFunc, int32_t defaultNum,
                                              int32_t maxCacheNum, bool, ObjectPoolReleaseStyle releaseStyle) {
    if (!t) return nullptr;
    return CreateOrUpdate(t, std::move(objCreateFunc), defaultNum, maxCacheNum, releaseStyle);
}

int32_t ObjectFactory::InitInstanceObjectPoolFast(const TypeInfo* t, ObjCreateFunc objCreateFunc, int32_t defaultNum,
                                                  int32_t maxCacheNum, bool, ObjectPoolReleaseStyle releaseStyle) {
    if (!t) return -1;
    auto& list = T().list;
    int32_t lastEmpty = -1;
    // The scan runs to the end before an empty slot is reused, since a pool of the same type may
    // come later. With slots 1 and 3 empty, 3 is taken.
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) {
            lastEmpty = static_cast<int32_t>(i);
        } else if (list[i]->ObjectType() == t) {
            list[i]->UpdatePool(defaultNum, maxCacheNum, releaseStyle);
            return static_cast<int32_t>(i);
        }
    }
    auto pool = std::make_shared<BaseObjectPool>(t, std::move(objCreateFunc), defaultNum, maxCacheNum, releaseStyle);
    if (lastEmpty >= 0) {
        list[lastEmpty] = std::move(pool);
        return lastEmpty;
    }
    list.push_back(std::move(pool));
    return static_cast<int32_t>(list.size()) - 1;
}

void ObjectFactory::ModifyObjectPool(const TypeInfo* t, int32_t maxCacheNum) {
    if (PoolPtr pool = GetObjectPool(t)) pool->SetMaxCacheNum(maxCacheNum);
}

void ObjectFactory::InitReflectObjectPool(const std::optional<std::string>& typeName, int32_t defaultNum,
                                          int32_t maxCacheNum, ObjectPoolReleaseStyle releaseStyle, bool) {
    CreateOrUpdate(Resolve(typeName), nullptr, defaultNum, maxCacheNum, releaseStyle);
}

void ObjectFactory::UnInitObjectPool(const TypeInfo* type) {
    if (!type) throw std::invalid_argument("no pool is keyed by a null type");
    RemoveSinglePool(type);
}

void ObjectFactory::UnInitObjectPool(const std::optional<std::string>& typeName) {
    // An unknown name is ignored here, whereas popping or initialising by name throws.
    if (const TypeInfo* t = ObjectTypeUtil::GetType(typeName)) RemoveSinglePool(t);
}

void ObjectFactory::UnInitObjectPool(int32_t index) {
    auto& list = T().list;
    if (index < 0) throw std::out_of_range("pool index " + std::to_string(index) + " is negative");
    // The slot is emptied, not erased, so the indexes other callers hold stay valid. An index past
    // the end does nothing.
    if (index < static_cast<int32_t>(list.size())) list[index] = nullptr;
}

// Drops the registries' references without disposing the pools; indexes handed out earlier no
// longer apply.
void ObjectFactory::Clear() {
    T().map.clear();
    T().list.clear();
    T().autoKeys.clear();
}

PoolPtr ObjectFactory::GetObjectPool(const TypeInfo* t) {
    if (!t) throw std::invalid_argument("no pool is keyed by a null type");
    auto it = T().map.find(t);
    return it == T().map.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> ObjectFactory::AutoReleaseTypes() { return T().autoKeys; }
int32_t ObjectFactory::IndexedPoolCount() { return static_cast<int32_t>(T().list.size()); }
PoolPtr ObjectFactory::IndexedPool(int32_t index) {
    return index >= 0 && index < IndexedPoolCount() ? T().list[index] : nullptr;
}

}  // namespace VozIrarozari::List
