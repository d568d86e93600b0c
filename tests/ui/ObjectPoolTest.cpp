/*
 * Exercises object pooling at three levels: a single BaseObjectPool, the static ObjectFactory that
 * keeps pools by type or by index, and ObjectTypeUtil, which turns names into types. Small element
 * types stand in for pooled objects; the fixture registers them before each test so that they can
 * be found by name. Objects leave through Pop and come back through Dispose or Recovery. The
 * factory, the registry and the statistics switch are static, so tests that change limits, the
 * switch or the main module set them again at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/List/GridLoopItem.h"
#include "ui/List/ObjectPool.h"
#include "ui/List/ObjectTypeUtil.h"

namespace VozIrarozari::List::testing {
struct A : Element {};
struct B : Element {};
struct C : Element {};
struct D : Element {};
// Counts the hook calls, so a test can tell that an object was initialised once and disposed even
// when the full cache dropped it.
struct F : Element {
    int inits = 0, disposes = 0;
    void OnInit() override { ++inits; }
    void OnDispose() override { ++disposes; }
};
// Has no Element base, so a pool of this type has nothing it can hand out.
struct NotAnElement {};
struct Marker {
    int id = 0;
};
struct OtherMarker {};
}  // namespace VozIrarozari::List::testing

// The quoted names are the ones lookups take and the pool's exception messages end with; changing
// one breaks the string comparisons below.
JASPEL_CLASS(VozIrarozari::List::testing::A, "Test.A", VozIrarozari::List::Element);
JASPEL_CLASS(VozIrarozari::List::testing::B, "Test.B", VozIrarozari::List::Element);
JASPEL_CLASS(VozIrarozari::List::testing::C, "Test.C", VozIrarozari::List::Element);
JASPEL_CLASS(VozIrarozari::List::testing::D, "Test.D", VozIrarozari::List::Element);
JASPEL_CLASS(VozIrarozari::List::testing::F, "Test.F", VozIrarozari::List::Element);
JASPEL_CLASS(VozIrarozari::List::testing::NotAnElement, "Test.NotAnElement");
JASPEL_CLASS(VozIrarozari::List::testing::Marker, "Test.Marker");
JASPEL_CLASS(VozIrarozari::List::testing::OtherMarker, "Test.OtherMarker");

namespace VozIrarozari::List::testing {
namespace {

using Jaspel::TypeOf;

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module is "Test", not the main one, which is why a bare "Test.A" is not found later
        // without the extra flag or the module suffix.
        ObjectTypeUtil::RegisterType<A>("Test");
        ObjectTypeUtil::RegisterType<B>("Test");
        ObjectTypeUtil::RegisterType<C>("Test");
        ObjectTypeUtil::RegisterType<D>("Test");
        ObjectTypeUtil::RegisterType<F>("Test");
        ObjectTypeUtil::RegisterType<NotAnElement>("Test");
    }
};

TEST_F(PoolTest, LastInFirstOutWithinTheLimitAndCountedDrops) {
    // Two of the three creations counted below happen in the pool's constructor, so the switch has
    // to be on before it.
    BaseObjectPool::OpenStatistics = true;
    auto pool = std::make_shared<BaseObjectPool>(TypeOf<F>(), nullptr, 2, 2, ObjectPoolReleaseStyle::Manual);
    EXPECT_EQ(pool->CacheCount(), 2);
    auto x = pool->Pop(), y = pool->Pop(), z = pool->Pop();  // the third is made on demand
    EXPECT_EQ(pool->TotalCreateCount(), 3);
    EXPECT_EQ(std::static_pointer_cast<F>(x)->inits, 1);
    // z and y fill the two places, so x finds none. The order matters: y went in last and is
    // popped first.
    z->Dispose();
    y->Dispose();
    x->Dispose();  // the cache is full: dropped, and it keeps its pool
    EXPECT_EQ(pool->CacheCount(), 2);
    EXPECT_EQ(pool->TotalGcCount(), 1);
    EXPECT_EQ(std::static_pointer_cast<F>(x)->Pool(), pool);
    EXPECT_EQ(std::static_pointer_cast<F>(x)->disposes, 1);
    EXPECT_EQ(pool->Pop(), y);  // last in, first out
    EXPECT_EQ(pool->Pop(), z);
    BaseObjectPool::OpenStatistics = false;
}

TEST_F(PoolTest, AnObjectGivenBackTwiceIsCachedOnce) {
    // Nothing is made up front, so the count of 1 below can only come from the recovery.
    auto pool = std::make_shared<BaseObjectPool>(TypeOf<A>(), nullptr, 0);
    auto a = pool->Pop();
    pool->Recovery(a);
    try {
        pool->Recovery(a);
        FAIL() << "a second recovery was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "========poolObject 销毁异常========Test.A");
    }
    EXPECT_EQ(pool->CacheCount(), 1);
    // Had the second recovery been cached too, both pops would return the same object. With one
    // entry, the second pop has to make a new one.
    auto first = pool->Pop(), second = pool->Pop();
    EXPECT_NE(first, second);
    try {
        // A popped object already belongs to its pool, so attaching it again is refused.
        first->Attach(pool);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "========poolObject 创建异常========Test.A");
    }
    EXPECT_THROW(pool->Recovery(nullptr), Jaspel::NullReferenceException);
}

TEST_F(PoolTest, PoolsMakeByTypeOrByFunctionAndUpdateKeepsTheFunction) {
    int made = 0;
    // The function makes B for a pool of type A, so the class of a popped object shows whether the
    // function or the type made it.
    auto pool = std::make_shared<BaseObjectPool>(TypeOf<A>(), ObjCreateFunc([&made] {
        ++made;
        return std::shared_ptr<IElement>(std::make_shared<B>());
    }), 1, 5);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(pool->IsDeclareObjCreateFunc());
    // Tops the cache up to 3 and doesn't make 3 more: one object exists, two are added, and made
    // goes from 1 to 3.
    pool->UpdatePool(3, 10, ObjectPoolReleaseStyle::Manual);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(pool->MaxCacheNum(), 10);
    // Disposing empties the cache and forgets the function, but the pool can still be popped from.
    pool->Dispose();
    EXPECT_EQ(pool->CacheCount(), 0);
    EXPECT_FALSE(pool->IsDeclareObjCreateFunc());
    EXPECT_NE(std::dynamic_pointer_cast<A>(pool->Pop()), nullptr);  // made from the type now
    auto none = std::make_shared<BaseObjectPool>(TypeOf<NotAnElement>(), nullptr, 1);
    EXPECT_EQ(none->Pop(), nullptr);
}

TEST_F(PoolTest, FactoryFirstUsePoolAndAutoReleaseOfTheOldest) {
    auto a = ObjectFactory::Pop<A>();
    ASSERT_NE(a, nullptr);
    auto pa = ObjectFactory::GetObjectPool(TypeOf<A>());
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->MaxCacheNum(), ObjectFactory::PoolSize);
    EXPECT_EQ(pa->ReleaseStyle(), ObjectPoolReleaseStyle::Auto);
    EXPECT_EQ(pa->CacheCount(), 0);  // the one made at once was handed out
    ObjectFactory::SetLimit(1, 0);
    ObjectFactory::Pop<B>();  // 1 automatic pool: not over the limit
    ObjectFactory::Pop<C>();  // 2 - 1 = 1 > 0: the oldest one goes, then C is added
    EXPECT_EQ(ObjectFactory::GetObjectPool(TypeOf<A>()), nullptr);
    // The list runs from oldest to newest. A is released before C joins, which leaves B, then C.
    EXPECT_EQ(ObjectFactory::AutoReleaseTypes(), (std::vector<const Jaspel::TypeInfo*>{TypeOf<B>(), TypeOf<C>()}));
    EXPECT_EQ(pa->CacheCount(), 0);  // released pools are disposed
    // A manual pool is never released, and an auto pool made manual leaves the release list.
    ObjectFactory::InitInstanceObjectPool(TypeOf<B>(), nullptr, 1, 8);
    EXPECT_EQ(ObjectFactory::GetObjectPool(TypeOf<B>())->MaxCacheNum(), 8);
    EXPECT_FALSE(ObjectFactory::GetObjectPool(TypeOf<B>())->IsDeclareObjCreateFunc());
    EXPECT_EQ(ObjectFactory::AutoReleaseTypes(), (std::vector<const Jaspel::TypeInfo*>{TypeOf<C>()}));
    // The list holds only C, so D is added without a release. F then finds two automatic pools,
    // and C goes as the oldest. B is older than both but stays, being manual.
    ObjectFactory::Pop<D>();
    ObjectFactory::Pop<F>();
    EXPECT_NE(ObjectFactory::GetObjectPool(TypeOf<B>()), nullptr);
    ObjectFactory::SetLimit(100, 20);
}

TEST_F(PoolTest, IndexedPoolsReuseTheLastEmptySlot) {
    const Jaspel::TypeInfo* types[] = {TypeOf<A>(), TypeOf<B>(), TypeOf<C>(), TypeOf<D>()};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ObjectFactory::InitInstanceObjectPoolFast(types[i], nullptr, 1, 5), i);
    // A type that already has a slot keeps its index and only takes the new settings.
    EXPECT_EQ(ObjectFactory::InitInstanceObjectPoolFast(TypeOf<C>(), nullptr, 2, 9), 2);
    EXPECT_EQ(ObjectFactory::IndexedPool(2)->MaxCacheNum(), 9);
    ObjectFactory::UnInitObjectPool(1);
    ObjectFactory::UnInitObjectPool(3);
    ObjectFactory::UnInitObjectPool(40);  // past the end: nothing
    // Slots 1 and 3 are empty and the higher one is taken, so slot 1 is still empty for the pop
    // below.
    EXPECT_EQ(ObjectFactory::InitInstanceObjectPoolFast(TypeOf<F>(), nullptr, 1, 5), 3);
    EXPECT_NE(ObjectFactory::Pop<A>(0), nullptr);
    EXPECT_EQ(ObjectFactory::Pop<A>(1), nullptr);   // empty slot
    EXPECT_EQ(ObjectFactory::Pop<A>(7), nullptr);   // past the end: logged
    EXPECT_EQ(ObjectFactory::Pop<A>(-1), nullptr);  // like past the end
    // Unlike an index past the end, a negative one throws here, while Pop only returns null for
    // it.
    EXPECT_THROW(ObjectFactory::UnInitObjectPool(-1), std::out_of_range);
    EXPECT_EQ(ObjectFactory::InitInstanceObjectPoolFast(nullptr, nullptr, 1, 5), -1);
    EXPECT_EQ(ObjectFactory::GetObjectPool(TypeOf<A>()), nullptr);  // indexed pools are not in the map
}

TEST_F(PoolTest, NamesResolveThroughTheRegistry) {
    EXPECT_EQ(ObjectTypeUtil::GetType("VozIrarozari.List.GridLoopItem"), TypeOf<GridLoopItem>());
    EXPECT_EQ(ObjectTypeUtil::LoadType("Test.A"), nullptr);  // not global, not in the main module
    EXPECT_EQ(ObjectTypeUtil::LoadType("Test.A", true), TypeOf<A>());
    EXPECT_EQ(ObjectTypeUtil::LoadType("Test.A, Test"), TypeOf<A>());
    EXPECT_EQ(ObjectTypeUtil::GetType(""), nullptr);
    EXPECT_EQ(ObjectTypeUtil::GetType(std::nullopt), nullptr);
    // The optional wrapper selects the overload that pops by type name.
    auto rec = ObjectFactory::Pop(std::optional<std::string>("Test.B"));
    EXPECT_NE(std::dynamic_pointer_cast<B>(rec), nullptr);
    try {
        ObjectFactory::Pop(std::optional<std::string>("Nope"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "不存在的泛型===Nope");
    }
    EXPECT_THROW(ObjectFactory::InitReflectObjectPool("Nope", 1, 1), std::runtime_error);
    ObjectFactory::InitReflectObjectPool("Test.C", 2, 4);
    EXPECT_EQ(ObjectFactory::GetObjectPool(TypeOf<C>())->CacheCount(), 2);
    ObjectFactory::UnInitObjectPool(std::optional<std::string>("Test.C"));
    EXPECT_EQ(ObjectFactory::GetObjectPool(TypeOf<C>()), nullptr);

    // The main module: loaded by its default name, which a test can take away.
    auto main = ObjectTypeUtil::MainAssembly();
    EXPECT_EQ(main->FullName(), "BrimloMain");
    // Both steps are needed: with only the reference cleared, the module would be loaded again by
    // its name.
    ObjectTypeUtil::SetMainAssembly(nullptr);
    ObjectTypeUtil::RemoveModule("BrimloMain");
    EXPECT_THROW(ObjectTypeUtil::LoadType("Nothing"), std::runtime_error);
    ObjectTypeUtil::RegisterModule("BrimloMain");
    // With the module back, an unknown name gives null again and no exception.
    EXPECT_EQ(ObjectTypeUtil::LoadType("Nothing"), nullptr);
}

TEST_F(PoolTest, InstancesAndAttributes) {
    auto ints = ObjectTypeUtil::CreateInstance(TypeOf<std::vector<int32_t>>());
    ASSERT_TRUE(ints.As<std::vector<int32_t>>());
    EXPECT_TRUE(ints.As<std::vector<int32_t>>()->empty());
    try {
        ObjectTypeUtil::CreateInstance(TypeOf<OtherMarker>());
        FAIL();
    } catch (const std::runtime_error& e) {
        // Only the start of the message is compared, so text may follow it.
        EXPECT_EQ(std::string(e.what()).rfind("Test.OtherMarker===创建实例失败", 0), 0u) << e.what();
    }
    // Cached per member and attribute type: asking for another attribute type gets its own answer.
    ObjectTypeUtil::AddAttribute(TypeOf<A>(), "field", Jaspel::HostObject::Ref(std::make_shared<Marker>()));
    auto member = std::make_shared<MemberInfo>(TypeOf<A>(), "field");
    // The missing type is asked for first, so a null remembered for the member alone would spoil
    // the Marker lookup that follows.
    EXPECT_TRUE(ObjectTypeUtil::GetAttribute(member, TypeOf<OtherMarker>()) == nullptr);
    auto first = ObjectTypeUtil::GetAttribute(member, TypeOf<Marker>());
    EXPECT_TRUE(first.As<Marker>());
    // A new MemberInfo with the same type and name gets the same attribute, so the lookup goes by
    // value and not by pointer.
    EXPECT_TRUE(ObjectTypeUtil::GetAttribute(std::make_shared<MemberInfo>(TypeOf<A>(), "field"), TypeOf<Marker>()) == first);
}

}  // namespace
}  // namespace VozIrarozari::List::testing
