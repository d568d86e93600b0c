/*
 * Keeps host objects in a slot array and hands scripts handles that are slot indexes shifted left
 * by one. A slot's `next` doubles as its state: kAlloced, kReleased, or a link in the free list.
 * Reference objects are also entered in a reverse map, so one that crosses again finds its old
 * slot. Each path that frees a slot must keep array, free list and map in step.
 */
#include "core/binding/ObjectPool.h"

namespace Jaspel {

ObjectPool::ObjectPool() { Clear(); }

void ObjectPool::Clear() {
    spares_.clear();
    list_.assign(kInitialSlots, Slot{});
    reverseMap_.clear();
    freelist_ = kListEnd;
    count_ = 0;
    AddToFreeList({});  // slot 0 holds null, so handle 0 is null
}

int ObjectPool::AddToFreeList(HostObject obj) {
    int slot;
    if (freelist_ != kListEnd) {
        slot = freelist_;
        freelist_ = list_[slot].next;
    } else {
        // Doubling moves the slots: taking a 513th slot grows 512 to 1024 and invalidates pointers
        // from Peek.
        if (count_ == static_cast<int>(list_.size())) list_.resize(list_.size() * 2);
        slot = count_++;
    }
    list_[slot].next = kAlloced;
    list_[slot].obj = std::move(obj);
    return slot;
}

int64_t ObjectPool::Add(HostObject obj) {
    // The key is read before the move empties `obj`. An object in slot 3 gets handle 6.
    const void* key = obj.Get();
    int slot = AddToFreeList(std::move(obj));
    if (key) reverseMap_[key] = slot;
    return static_cast<int64_t>(slot) << kShiftBit;
}

int64_t ObjectPool::FindOrAddObject(const HostObject& obj) {
    if (!obj) return 0;
    auto it = reverseMap_.find(obj.Get());
    if (it != reverseMap_.end()) return static_cast<int64_t>(it->second) << kShiftBit;
    return Add(obj);
}

HostObject ObjectPool::Get(int64_t handle) const {
    int slot = SlotOf(handle);
    return IsUsed(slot) ? list_[slot].obj : HostObject();
}

bool ObjectPool::TryGetValue(int64_t handle, HostObject& out) const {
    int slot = SlotOf(handle);
    if (!IsUsed(slot)) return false;
    out = list_[slot].obj;
    return true;
}

// Returning the object by value delays its possible destruction until the slot and map are already
// consistent.
HostObject ObjectPool::FreeSlot(int slot) {
    Slot& s = list_[slot];
    HostObject old = std::move(s.obj);
    s.obj = {};
    s.next = freelist_;
    freelist_ = slot;
    if (old) {
        auto it = reverseMap_.find(old.Get());
        // The entry may name another slot, because a later Add of the same object overwrites it;
        // only this slot's own entry may go.
        if (it != reverseMap_.end() && it->second == slot) reverseMap_.erase(it);
    }
    return old;
}

HostObject ObjectPool::Remove(int64_t handle) {
    int slot = SlotOf(handle);
    // Slot 0 is the null slot: freeing it would hand null's handle to a live object.
    if (slot <= 0 || slot >= count_) return {};
    // Release already dropped the object and its map entry, so only the link into the free list is
    // left to do.
    if (list_[slot].next == kReleased) {
        list_[slot].next = freelist_;
        freelist_ = slot;
        return {};
    }
    if (!IsUsed(slot)) return {};
    return FreeSlot(slot);
}

void ObjectPool::RemoveDead(int64_t handle) {
    HostObject old = Remove(handle);
    const TypeInfo* type = old.Type();
    if (!type || type->kind != TypeKind::ValueStruct || old.Pointer().use_count() != 1) return;
    SpareBoxes* spare = nullptr;
    for (SpareBoxes& s : spares_)
        if (s.type == type) spare = &s;
    if (!spare) {
        if (spares_.size() == kMaxSpareTypes) return;
        spare = &spares_.emplace_back(SpareBoxes{type, {}});
    }
    if (spare->boxes.size() < kMaxSpareBoxes) spare->boxes.push_back(old.Pointer());
}

size_t ObjectPool::SpareBoxCount() const {
    size_t n = 0;
    for (const SpareBoxes& s : spares_) n += s.boxes.size();
    return n;
}

HostObject ObjectPool::Release(int64_t handle) {
    int slot = SlotOf(handle);
    if (slot <= 0 || !IsUsed(slot)) return {};
    HostObject old = FreeSlot(slot);
    // FreeSlot linked it in front of the free list: take it back out.
    freelist_ = list_[slot].next;
    // With this mark IsUsed is false, so Get gives null, yet the slot cannot be handed out again.
    list_[slot].next = kReleased;
    return old;
}

HostObject ObjectPool::ReplaceFreeList(int index, HostObject obj) {
    if (index <= 0 || !IsUsed(index)) return {};
    HostObject old = std::move(list_[index].obj);
    list_[index].obj = std::move(obj);
    return old;
}

int ObjectPool::Check(int checkPos, int maxCheck, const std::function<bool(const HostObject&)>& keep) {
    if (count_ == 0) return 0;
    // With 10 slots used, a start of -3 becomes 7, and 12 becomes 2.
    int pos = checkPos % count_;
    if (pos < 0) pos += count_;
    for (int i = 0; i < maxCheck; ++i) {
        if (pos > 0 && IsUsed(pos) && list_[pos].obj && !keep(list_[pos].obj)) FreeSlot(pos);
        pos = (pos + 1) % count_;
    }
    return pos;
}

size_t ObjectPool::LiveCount() const {
    size_t n = 0;
    for (int i = 1; i < count_; ++i) n += list_[i].next == kAlloced;
    return n;
}

}  // namespace Jaspel
