#pragma once
// At most one live host wrapper per native pointer: the map holds wrappers weakly, so a dropped
// wrapper is freed and the next request makes a new one.
#include <memory>
#include <unordered_map>

namespace Jaspel {

template <class P, class W>
class LiveWrappers {
public:
    template <class Make>
    std::shared_ptr<W> GetOrCreate(P ptr, Make make) {
        std::weak_ptr<W>& slot = map_[ptr];
        if (auto live = slot.lock()) return live;
        std::shared_ptr<W> w = make();
        slot = w;
        return w;
    }
    bool IsAlive(P ptr) const {
        auto it = map_.find(ptr);
        return it != map_.end() && !it->second.expired();
    }
    void Remove(P ptr) { map_.erase(ptr); }

private:
    std::unordered_map<P, std::weak_ptr<W>> map_;
};

}  // namespace Jaspel
