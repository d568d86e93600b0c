/*
 * Finds which UI components can take a pointer event and calls them. An event kind maps to a
 * handler interface, and a component takes part simply by implementing it, with no registration.
 * Delivery stays on the given node and does not climb the hierarchy; a caller that wants the
 * nearest handler above a hit first asks PointerEventHandlerOf and sends to the node it returns.
 * The kind is mapped both in Handles and in SendPointerEvent, and the two must agree.
 */
#include "platform/ui/PointerEvents.h"

#include "platform/engine/Engine.h"

namespace cp::ui {

namespace {
// The handler interfaces do not derive from Component, so the dynamic_cast crosses from one base
// of the concrete object to another and gives null when that class lacks the interface. The result
// tells whether the interface was there, not how the handler's call went. The hook name must match
// the method that `call` runs.
template <class Handler, class Call>
bool Deliver(cp::engine::Component* c, const char* hook, Call call) {
    auto* h = dynamic_cast<Handler*>(c);
    if (!h) return false;
    cp::engine::Engine::CallHook(c, hook, [&] { call(h); });
    return true;
}

// A new event kind needs a case here as well as in SendPointerEvent; without one it falls through
// to false and no node is ever found for it.
bool Handles(const cp::engine::Component* c, PointerEventKind kind) {
    switch (kind) {
        case PointerEventKind::Enter: return dynamic_cast<const IPointerEnterHandler*>(c);
        case PointerEventKind::Exit: return dynamic_cast<const IPointerExitHandler*>(c);
        case PointerEventKind::Down: return dynamic_cast<const IPointerDownHandler*>(c);
        case PointerEventKind::Up: return dynamic_cast<const IPointerUpHandler*>(c);
        case PointerEventKind::Move: return dynamic_cast<const IPointerMoveHandler*>(c);
        case PointerEventKind::Click: return dynamic_cast<const IPointerClickHandler*>(c);
        case PointerEventKind::Select: return dynamic_cast<const ISelectHandler*>(c);
        case PointerEventKind::Submit: return dynamic_cast<const ISubmitHandler*>(c);
        case PointerEventKind::BeginDrag: return dynamic_cast<const IBeginDragHandler*>(c);
        case PointerEventKind::Drag: return dynamic_cast<const IDragHandler*>(c);
        case PointerEventKind::EndDrag: return dynamic_cast<const IEndDragHandler*>(c);
    }
    return false;
}
}  // namespace

bool HandlesPointerEvent(const cp::engine::Scenode* node, PointerEventKind kind) {
    if (!cp::engine::Alive(node) || !node->ActiveInHierarchy()) return false;
    for (const auto& c : node->Components())
        if (!c->IsDestroyed() && c->Enabled() && Handles(c.get(), kind)) return true;
    return false;
}

// The walk starts at the node itself and passes over nodes whose handlers are disabled. A click on
// a label inside a button thus resolves to the button's node when the label has no click handler.
cp::engine::Scenode* PointerEventHandlerOf(cp::engine::Scenode* node, PointerEventKind kind) {
    for (auto* n = node; n; n = n->Parent())
        if (HandlesPointerEvent(n, kind)) return n;
    return nullptr;
}

int SendPointerEvent(cp::engine::Scenode* node, PointerEventKind kind, PointerEventPtr data) {
    if (!cp::engine::Alive(node) || !node->ActiveInHierarchy()) return 0;
    int delivered = 0;
    auto components = node->Components();  // a handler may add or remove components
    for (const auto& c : components) {
        // Tested on each turn rather than once up front, so a component that an earlier handler
        // destroyed or disabled is skipped. One added during the loop is not in the copy and
        // misses this event.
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
                // OnSubmit takes no event record, so `data` goes unused for this kind.
                got = Deliver<ISubmitHandler>(c.get(), "OnSubmit", [&](auto* h) { h->OnSubmit(); });
                break;
            case PointerEventKind::BeginDrag:
                got = Deliver<IBeginDragHandler>(c.get(), "OnBeginDrag", [&](auto* h) { h->OnBeginDrag(data); });
                break;
            case PointerEventKind::Drag:
                got = Deliver<IDragHandler>(c.get(), "OnDrag", [&](auto* h) { h->OnDrag(data); });
                break;
            case PointerEventKind::EndDrag:
                got = Deliver<IEndDragHandler>(c.get(), "OnEndDrag", [&](auto* h) { h->OnEndDrag(data); });
                break;
        }
        // Counts components that have the interface: of three, one disabled and one without the
        // handler, the result is 1.
        if (got) ++delivered;
    }
    return delivered;
}

}  // namespace cp::ui
