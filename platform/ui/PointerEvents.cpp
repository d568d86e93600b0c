#include "platform/ui/PointerEvents.h"

#include "platform/engine/Engine.h"

namespace cp::ui {

namespace {
template <class Handler, class Call>
bool Deliver(cp::engine::Component* c, const char* hook, Call call) {
    auto* h = dynamic_cast<Handler*>(c);
    if (!h) return false;
    cp::engine::Engine::CallHook(c, hook, [&] { call(h); });
    return true;
}
}  // namespace

int SendPointerEvent(cp::engine::Scenode* node, PointerEventKind kind, PointerEventPtr data) {
    if (!cp::engine::Alive(node) || !node->ActiveInHierarchy()) return 0;
    int delivered = 0;
    auto components = node->Components();  // a handler may add or remove components
    for (const auto& c : components) {
        if (c->IsDestroyed() || !c->Enabled()) continue;
        bool got = false;
        switch (kind) {
            case PointerEventKind::Enter:
                got = Deliver<IPointerEnterHandler>(c.get(), "OnPointerEnter", [&](auto* h) { h->OnPointerEnter(data); });
                break;
            case PointerEventKind::Exit:
                got = Deliver<IPointerExitHandler>(c.get(), "OnPointerExit", [&](auto* h) { h->OnPointerExit(data); });
                break;
            case PointerEventKind::Down:
                got = Deliver<IPointerDownHandler>(c.get(), "OnPointerDown", [&](auto* h) { h->OnPointerDown(data); });
                break;
            case PointerEventKind::Up:
                got = Deliver<IPointerUpHandler>(c.get(), "OnPointerUp", [&](auto* h) { h->OnPointerUp(data); });
                break;
            case PointerEventKind::Move:
                got = Deliver<IPointerMoveHandler>(c.get(), "OnPointerMove", [&](auto* h) { h->OnPointerMove(data); });
                break;
            case PointerEventKind::Click:
                got = Deliver<IPointerClickHandler>(c.get(), "OnPointerClick", [&](auto* h) { h->OnPointerClick(data); });
                break;
            case PointerEventKind::Select:
                got = Deliver<ISelectHandler>(c.get(), "OnSelect", [&](auto* h) { h->OnSelect(data); });
                break;
            case PointerEventKind::Submit:
                got = Deliver<ISubmitHandler>(c.get(), "OnSubmit", [&](auto* h) { h->OnSubmit(); });
                break;
        }
        if (got) ++delivered;
    }
    return delivered;
}

}  // namespace cp::ui
