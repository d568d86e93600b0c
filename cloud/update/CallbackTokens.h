#pragma once
// Tokens that stand for a host callback object across the native boundary. A token is a slot index plus the
// slot's generation, so a token that was released (or never issued) resolves to nothing instead of reaching
// freed memory; a registered object is kept alive until its token is released.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace YandleMobile {

template <class T>
class CallbackTokens {
public:
  static uintptr_t Register(std::shared_ptr<T> object) {
    Table& t = Get();
    std::lock_guard lock(t.mutex);
    uint32_t index;
    if (!t.free.empty()) {
      index = t.free.back();
      t.free.pop_back();
    } else {
      index = static_cast<uint32_t>(t.slots.size());
      t.slots.push_back({});
    }
    Slot& s = t.slots[index];
    s.object = std::move(object);
    s.live = true;
    return (static_cast<uintptr_t>(s.generation) << 32) | (index + 1u);
  }

  // The object, or null for a stale or unknown token. The caller's copy keeps it alive during a callback even
  // when the token is released meanwhile.
  static std::shared_ptr<T> Resolve(uintptr_t token) {
    Table& t = Get();
    std::lock_guard lock(t.mutex);
    Slot* s = Find(t, token);
    return s ? s->object : nullptr;
  }

  // False for a stale or unknown token (nothing changes then).
  static bool Release(uintptr_t token) {
    std::shared_ptr<T> dropped;  // destroyed outside the lock: its destructor may register again
    Table& t = Get();
    {
      std::lock_guard lock(t.mutex);
      Slot* s = Find(t, token);
      if (!s) return false;
      dropped = std::move(s->object);
      s->live = false;
      ++s->generation;
      t.free.push_back(static_cast<uint32_t>(token & 0xFFFFFFFFu) - 1u);
    }
    return true;
  }

  static std::size_t Live() {
    Table& t = Get();
    std::lock_guard lock(t.mutex);
    return t.slots.size() - t.free.size();
  }

private:
  struct Slot {
    uint32_t generation = 1;
    bool live = false;
    std::shared_ptr<T> object;
  };
  struct Table {
    std::mutex mutex;
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
  };
  static Table& Get() {
    static Table* table = new Table();  // never destroyed: native threads may still resolve at exit
    return *table;
  }
  static Slot* Find(Table& t, uintptr_t token) {
    const uint64_t index = (token & 0xFFFFFFFFu);
    const uint64_t generation = static_cast<uint64_t>(token) >> 32;
    if (index == 0 || index > t.slots.size()) return nullptr;
    Slot& s = t.slots[index - 1];
    return s.live && s.generation == generation ? &s : nullptr;
  }
};

}  // namespace YandleMobile
