/*
 * Exercises the table that gives host objects the integer handles scripts hold. A handle is the
 * slot index shifted left by one, and slot 0 stands for null. Freed slots are handed out again,
 * and a reverse lookup gives a reference object the handle it already has. Each test builds its
 * own pool, so handles start over at 2.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/binding/ObjectPool.h"

namespace Jaspel {
namespace {

struct Thing {
    int n = 0;
};

HostObject NewThing(int n = 0) { return HostObject::Ref(std::make_shared<Thing>(Thing{n})); }

TEST(BindingPool, FirstHandleIsTwoAndZeroIsNull) {
    ObjectPool pool;
    EXPECT_FALSE(pool.Get(0));
    HostObject a = NewThing();
    EXPECT_EQ(pool.FindOrAddObject(a), 2);
    EXPECT_EQ(pool.Get(2), a);
    EXPECT_EQ(pool.FindOrAddObject(HostObject()), 0);
}

TEST(BindingPool, RemovedSlotIsReusedLastFreedFirst) {
    ObjectPool pool;
    int64_t a = pool.FindOrAddObject(NewThing());
    int64_t b = pool.FindOrAddObject(NewThing());
    // Freed in the order a, b, so b is on top and is given out first.
    EXPECT_TRUE(pool.Remove(a));
    EXPECT_TRUE(pool.Remove(b));
    EXPECT_EQ(pool.FindOrAddObject(NewThing()), b);
    EXPECT_EQ(pool.FindOrAddObject(NewThing()), a);
}

TEST(BindingPool, ReferenceObjectKeepsItsHandleValueCopiesDoNot) {
    ObjectPool pool;
    HostObject ref = NewThing();
    EXPECT_EQ(pool.FindOrAddObject(ref), pool.FindOrAddObject(ref));
    // A boxed value has no identity to look up: adding the same box twice takes two slots.
    HostObject box = HostObject::Box(Thing{1});
    EXPECT_NE(pool.AddBoxedValueType(box), pool.AddBoxedValueType(box));
}

TEST(BindingPool, DoublingKeepsEarlierHandles) {
    ObjectPool pool;
    std::vector<HostObject> objs;
    // Starts at 1 because slot 0 is taken, so these objects fill the table exactly and the next
    // one forces it to double.
    for (int i = 1; i < ObjectPool::kInitialSlots; ++i) objs.push_back(NewThing(i));
    for (const HostObject& o : objs) pool.FindOrAddObject(o);
    EXPECT_EQ(pool.Capacity(), 512u);
    HostObject last = NewThing(512);
    EXPECT_EQ(pool.FindOrAddObject(last), 512 << 1);  // slot 512: slot 0 holds null
    EXPECT_EQ(pool.Capacity(), 1024u);
    for (size_t i = 0; i < objs.size(); ++i) EXPECT_EQ(pool.Get(static_cast<int64_t>(i + 1) << 1), objs[i]);
}

TEST(BindingPool, SlotZeroAndBadHandlesAreRefused) {
    ObjectPool pool;
    EXPECT_FALSE(pool.Remove(0));
    EXPECT_EQ(pool.FindOrAddObject(NewThing()), 2);  // slot 0 was not freed for reuse
    // A negative handle, slot 2 that was not given out yet, and an index far past the table.
    for (int64_t bad : {int64_t{-2}, int64_t{4}, int64_t{1} << 40}) {
        EXPECT_FALSE(pool.Get(bad));
        EXPECT_FALSE(pool.Remove(bad));
    }
    // Remove hands back the object it took out.
    EXPECT_FALSE(pool.Remove(2).Get() == nullptr);
    EXPECT_FALSE(pool.Remove(2));  // already free
}

TEST(BindingPool, RemovingDropsTheReverseEntrySoTheObjectGetsANewSlot) {
    ObjectPool pool;
    HostObject a = NewThing();
    int64_t h = pool.FindOrAddObject(a);
    pool.FindOrAddObject(NewThing());
    pool.Remove(h);
    pool.FindOrAddObject(NewThing());  // takes h's slot
    // With a stale reverse entry, a would be answered with h, which now names another object.
    EXPECT_NE(pool.FindOrAddObject(a), h);
}

// A handle a script released while its script object lives: the object's later death report must
// not free whatever took the slot.
TEST(BindingPool, ReleasedHandleWaitsForItsScriptObject) {
    ObjectPool pool;
    int64_t h = pool.FindOrAddObject(NewThing());
    EXPECT_TRUE(pool.Release(h));
    EXPECT_FALSE(pool.Get(h));
    HostObject other = NewThing(7);
    int64_t h2 = pool.FindOrAddObject(other);
    EXPECT_NE(h2, h);
    EXPECT_FALSE(pool.Remove(h));  // the death report: frees the waiting slot only
    EXPECT_EQ(pool.Get(h2), other);
    EXPECT_EQ(pool.FindOrAddObject(NewThing()), h);  // now reusable
}

TEST(BindingPool, ReplaceKeepsTheSlotAndCheckFreesRejected) {
    ObjectPool pool;
    int64_t h = pool.AddBoxedValueType(HostObject::Box(Thing{1}));
    pool.ReplaceValueType(h, HostObject::Box(Thing{2}));
    EXPECT_EQ(pool.Get(h).Unbox<Thing>().n, 2);
    int64_t keep = pool.FindOrAddObject(NewThing(5));
    // The predicate says what to keep: the boxed 2 is dropped and the 5 stays.
    pool.Check(0, pool.Count(), [](const HostObject& o) { return o.As<Thing>()->n == 5; });
    EXPECT_FALSE(pool.Get(h));
    EXPECT_TRUE(pool.Get(keep));
}

}  // namespace
}  // namespace Jaspel
