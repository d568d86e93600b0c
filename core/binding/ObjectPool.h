#pragma once
// Host objects that scripts hold, by small integer handle: handle = slot index << 1 (handles are
// even; 0 is null). Slots come from a free list (last freed first), the slot array starts at 512
// and doubles. Reference objects keep one handle while pooled (reverse map by identity); value
// copies get a new slot each time they cross. Used on the environment's thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/binding/HostObject.h"

namespace Jaspel {

class ObjectPool {
public:
    static constexpr int kInitialSlots = 512;
    static constexpr int kShiftBit = 1;
    static constexpr int kListEnd = -1;
    static constexpr int kAlloced = -2;
    static constexpr int kReleased = -3;  // object dropped, slot waits for its script object's death

    ObjectPool();

    // Handle of a reference object: null gives 0, a pooled object its handle, else a new slot.
    int64_t FindOrAddObject(const HostObject& obj);
    // A new slot without identity lookup; returns the slot index.
    int AddToFreeList(HostObject obj);
    // A new slot for a value copy; returns its handle.
    int64_t AddBoxedValueType(HostObject obj) { return static_cast<int64_t>(AddToFreeList(std::move(obj))) << kShiftBit; }
    // A new slot recorded in the reverse map; returns its handle.
    int64_t Add(HostObject obj);

    // The slot's object; a negative handle, one past the used slots, or a free slot gives null.
    HostObject Get(int64_t handle) const;
    bool TryGetValue(int64_t handle, HostObject& out) const;
    // The slot's object without a copy (null for what Get gives null); valid until the pool changes.
    const HostObject* Peek(int64_t handle) const {
        int slot = SlotOf(handle);
        return IsUsed(slot) && list_[slot].obj ? &list_[slot].obj : nullptr;
    }
    // Frees a used slot (never slot 0) and returns its object; a released slot is freed and null
    // returned; anything else returns null.
    HostObject Remove(int64_t handle);
    // Remove for a handle whose script object died: a value copy's box that nothing else holds is kept for the next
    // copy of its type (BoxValue), so a value crossing again and again allocates nothing.
    void RemoveDead(int64_t handle);
    // A box holding a copy of `value`: a kept one of its type when there is one, else a new one.
    template <class T>
    HostObject BoxValue(const T& value) {
        const TypeInfo* type = TypeOf<T>();
        if constexpr (std::is_copy_assignable_v<T>) {
            for (SpareBoxes& spare : spares_) {
                if (spare.type != type || spare.boxes.empty()) continue;
                std::shared_ptr<void> box = std::move(spare.boxes.back());
                spare.boxes.pop_back();
                *static_cast<T*>(box.get()) = value;
                return HostObject(type, std::move(box));
            }
        }
        return HostObject::Box<T>(value);
    }
    size_t SpareBoxCount() const;
    // Drops a used slot's object but keeps the slot out of the free list until Remove is called
    // for it (the engine reporting the script object dead), so that report cannot free whatever
    // would otherwise reuse the slot. Returns the object.
    HostObject Release(int64_t handle);
    // Overwrite a used slot's object in place, returning the old one; the reverse map is kept.
    HostObject ReplaceFreeList(int index, HostObject obj);
    HostObject ReplaceValueType(int64_t handle, HostObject obj) { return ReplaceFreeList(SlotOf(handle), std::move(obj)); }

    // Back to the state of a new pool.
    void Clear();
    // Examines up to maxCheck slots from checkPos (modulo the used count), frees every used slot
    // whose object fails `keep`, and returns the next position (0 for an empty pool).
    int Check(int checkPos, int maxCheck, const std::function<bool(const HostObject&)>& keep);

    int Count() const { return count_; }            // slots ever used (the high-water mark)
    size_t Capacity() const { return list_.size(); }
    size_t LiveCount() const;                      // used slots other than slot 0

private:
    struct Slot {
        int next = kListEnd;
        HostObject obj;
    };
    static int SlotOf(int64_t handle) {
        if (handle < 0 || (handle >> kShiftBit) > INT32_MAX) return -1;
        return static_cast<int>(handle >> kShiftBit);
    }
    bool IsUsed(int slot) const { return slot >= 0 && slot < count_ && list_[slot].next == kAlloced; }
    HostObject FreeSlot(int slot);

    // Boxes of value copies kept for reuse, by type (few types cross often, so a short list beats a map).
    struct SpareBoxes {
        const TypeInfo* type;
        std::vector<std::shared_ptr<void>> boxes;
    };
    static constexpr size_t kMaxSpareBoxes = size_t{1} << 16;  // per type: enough for the copies between two collections
    static constexpr size_t kMaxSpareTypes = 16;
    std::vector<SpareBoxes> spares_;
    std::vector<Slot> list_;
    int freelist_ = kListEnd;
    int count_ = 0;
    std::unordered_map<const void*, int> reverseMap_;
};

}  // namespace Jaspel
