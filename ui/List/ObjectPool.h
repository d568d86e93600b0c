#pragma once
// A type-keyed pool service for plain (non-scene) objects. Poolable objects implement IElement (usually by
// deriving from Element); a BaseObjectPool caches released objects of one type on a stack up to its limit; the
// static ObjectFactory keeps one pool per type (made on first use, the oldest automatic ones released when too
// many exist) and a second, index-addressed family of pools. Types are the binding layer's host type records;
// default construction by type goes through ObjectTypeUtil's registry, so only registered types can be made.
// Main thread only; each pool's own lock guards its push in Recovery.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/HostArrays.h"
#include "core/binding/HostType.h"

namespace VozIrarozari::List {

class BaseObjectPool;

class IElement {
public:
    virtual ~IElement() = default;
    virtual void Attach(const std::shared_ptr<BaseObjectPool>& pool) = 0;
    virtual void UnAttach() = 0;
    virtual void Init() = 0;
    virtual void Dispose() = 0;
    // The text form in error messages: the object's type name.
    std::string ToString() const;
};

class Element : public IElement, public std::enable_shared_from_this<Element> {
public:
    void Init() override { OnInit(); }
    // Runs OnDispose, then hands the object back to its pool when it has one.
    void Dispose() override;
    const std::shared_ptr<BaseObjectPool>& Pool() const { return m_pool; }

protected:
    virtual void OnInit() {}
    virtual void OnDispose() {}

private:
    void Attach(const std::shared_ptr<BaseObjectPool>& pool) override;
    void UnAttach() override;
    std::shared_ptr<BaseObjectPool> m_pool;
};

enum class ObjectPoolReleaseStyle : int32_t { Auto = 0, Manual = 1 };

using ObjCreateFunc = Jaspel::Delegate<std::shared_ptr<IElement>()>;

class BaseObjectPool : public std::enable_shared_from_this<BaseObjectPool> {
public:
    static inline bool OpenStatistics = false;
    static inline int32_t ReflectionCreateThreshold = 50;

    BaseObjectPool() = default;
    BaseObjectPool(const Jaspel::TypeInfo* objectType, ObjCreateFunc objCreateFunc, int32_t defaultNum = 1,
                   int32_t maxCacheNum = 100, ObjectPoolReleaseStyle releaseStyle = ObjectPoolReleaseStyle::Auto);

    // The form scripts construct, with the host type object.
    BaseObjectPool(const std::shared_ptr<Jaspel::Type>& objectType, ObjCreateFunc objCreateFunc, int32_t defaultNum = 1,
                   int32_t maxCacheNum = 100, ObjectPoolReleaseStyle releaseStyle = ObjectPoolReleaseStyle::Auto)
        : BaseObjectPool(objectType ? objectType->Info() : nullptr, std::move(objCreateFunc), defaultNum, maxCacheNum,
                         releaseStyle) {}

    void UpdatePool(int32_t defaultNum = 1, int32_t maxCacheNum = 100,
                    ObjectPoolReleaseStyle releaseStyle = ObjectPoolReleaseStyle::Auto);
    // The most recently cached object, or a new one; attached and initialised. Null when none can be made.
    std::shared_ptr<IElement> Pop();
    // Takes an attached object back while the cache has room (it is detached first, so an object given back
    // twice is refused by its own detach and never cached twice); a full cache drops it.
    void Recovery(const std::shared_ptr<IElement>& poolObject);
    void Dispose();

    ObjectPoolReleaseStyle ReleaseStyle() const { return m_releaseStyle; }
    int32_t MaxCacheNum() const { return m_maxCacheNum; }
    void SetMaxCacheNum(int32_t n) { m_maxCacheNum = n; }
    int32_t CacheCount() const { return static_cast<int32_t>(m_cacheList.size()); }
    const Jaspel::TypeInfo* ObjectType() const { return m_objectType; }
    bool IsDeclareObjCreateFunc() const { return static_cast<bool>(m_objCreateFunc); }
    int32_t TotalCreateCount() const { return m_totalCreateNum; }
    int32_t TotalGcCount() const { return m_gcCount; }

private:
    std::shared_ptr<IElement> Create();

    ObjectPoolReleaseStyle m_releaseStyle = ObjectPoolReleaseStyle::Auto;
    const Jaspel::TypeInfo* m_objectType = nullptr;
    ObjCreateFunc m_objCreateFunc;
    int32_t m_maxCacheNum = 100;
    int32_t m_totalCreateNum = 0;
    int32_t m_gcCount = 0;
    std::vector<std::shared_ptr<IElement>> m_cacheList;
    std::mutex m_lock;
};

using PoolPtr = std::shared_ptr<BaseObjectPool>;

class ObjectFactory {
public:
    static constexpr int32_t PoolSize = 5;
    static constexpr int32_t adviceDefaultSize = 10;
    static constexpr int32_t adviceMaxSize = 50;

    static void SetLimit(int32_t autoObjectPoolMaxNum, int32_t triggerReleaseLimit);
    template <class T>
    static std::shared_ptr<T> Pop() {
        auto e = Pop(Jaspel::TypeOf<T>());
        return std::dynamic_pointer_cast<T>(e);
    }
    template <class T>
    static std::shared_ptr<T> Pop(int32_t poolIndex) {
        return std::dynamic_pointer_cast<T>(PopIndexed(poolIndex));
    }
    // The name through ObjectTypeUtil::GetType; an unknown name throws "不存在的泛型===" + name.
    static std::shared_ptr<IElement> Pop(const std::optional<std::string>& typeName);
    static std::shared_ptr<IElement> Pop(const Jaspel::TypeInfo* type);

    // The editor's preservation checks: nothing outside the editor, which this player never is.
    static void CheckTypeIsPreserve(const Jaspel::TypeInfo*) {}

    static PoolPtr InitInstanceObjectPool(const Jaspel::TypeInfo* t, ObjCreateFunc objCreateFunc, int32_t defaultNum,
                                          int32_t maxCacheNum, bool bCheckLimit = true,
                                          ObjectPoolReleaseStyle releaseStyle = ObjectPoolReleaseStyle::Manual);
    static int32_t InitInstanceObjectPoolFast(const Jaspel::TypeInfo* t, ObjCreateFunc objCreateFunc,
                                              int32_t defaultNum, int32_t maxCacheNum, bool bCheckLimit = true,
                                              ObjectPoolReleaseStyle releaseStyle = ObjectPoolReleaseStyle::Manual);
    static void ModifyObjectPool(const Jaspel::TypeInfo* t, int32_t maxCacheNum);
    static void InitReflectObjectPool(const std::optional<std::string>& typeName, int32_t defaultNum,
                                      int32_t maxCacheNum,
                                      ObjectPoolReleaseStyle releaseStyle = ObjectPoolReleaseStyle::Manual,
                                      bool bCheckLimit = true);
    template <class T>
    static void UnInitObjectPool() {
        UnInitObjectPool(Jaspel::TypeOf<T>());
    }
    static void UnInitObjectPool(const Jaspel::TypeInfo* type);
    static void UnInitObjectPool(const std::optional<std::string>& typeName);
    static void UnInitObjectPool(int32_t index);
    static void Clear();
    static PoolPtr GetObjectPool(const Jaspel::TypeInfo* t);

    // Test views of the tables.
    static std::vector<const Jaspel::TypeInfo*> AutoReleaseTypes();
    static int32_t IndexedPoolCount();
    static PoolPtr IndexedPool(int32_t index);

private:
    static std::shared_ptr<IElement> PopIndexed(int32_t poolIndex);
    static void AddSinglePool(const Jaspel::TypeInfo* type, PoolPtr pool);
    static void RemoveSinglePool(const Jaspel::TypeInfo* type);
    static void ExecuteAutoRelease();
    static PoolPtr CreateOrUpdate(const Jaspel::TypeInfo* t, ObjCreateFunc f, int32_t defaultNum, int32_t maxCacheNum,
                                  ObjectPoolReleaseStyle style);
};

}  // namespace VozIrarozari::List

JASPEL_INTERFACE(VozIrarozari::List::IElement, "VozIrarozari.List.IElement");
JASPEL_CLASS(VozIrarozari::List::Element, "VozIrarozari.List.Element", VozIrarozari::List::IElement);
JASPEL_ENUM(VozIrarozari::List::ObjectPoolReleaseStyle, "VozIrarozari.List.ObjectPoolReleaseStyle");
JASPEL_CLASS(VozIrarozari::List::BaseObjectPool, "VozIrarozari.List.BaseObjectPool");
JASPEL_CLASS(VozIrarozari::List::ObjectFactory, "VozIrarozari.List.ObjectFactory");
