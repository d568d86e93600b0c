#pragma once
// Pointer events of the UI toolkit: the event record and the handler interfaces a component implements to
// receive them. SendPointerEvent delivers one event to every enabled handler of that kind on a node, as the
// toolkit's event system does for the object under the pointer.
#include <memory>

#include "platform/engine/Math.h"
#include "platform/engine/Scenode.h"

namespace cp::ui {

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData {
    int pointerId = -1;
    cp::engine::Vector2 position;
    cp::engine::Vector2 delta;
    PointerButton button = PointerButton::Left;
    int clickCount = 0;
    cp::engine::Vector2 pressPosition;  // where the press began
    bool dragging = false;
};
using PointerEventPtr = std::shared_ptr<PointerEventData>;

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventPtr eventData) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventPtr eventData) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventPtr eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventPtr eventData) = 0;
};
class IPointerMoveHandler {
public:
    virtual ~IPointerMoveHandler() = default;
    virtual void OnPointerMove(PointerEventPtr eventData) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventPtr eventData) = 0;
};
// Keyboard or controller: the selected control is chosen (select) or pressed (submit).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(PointerEventPtr eventData) = 0;
};
class ISubmitHandler {
public:
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit() = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventPtr eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventPtr eventData) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventPtr eventData) = 0;
};

enum class PointerEventKind { Enter, Exit, Down, Up, Move, Click, Select, Submit, BeginDrag, Drag, EndDrag };

// Delivers the event to the node's active and enabled components that handle it, in component order; each
// handler call is caught and logged like any engine callback. Returns how many handlers got it.
int SendPointerEvent(cp::engine::Scenode* node, PointerEventKind kind, PointerEventPtr eventData);
// Whether the node has an active, enabled handler of that kind.
bool HandlesPointerEvent(const cp::engine::Scenode* node, PointerEventKind kind);
// The node itself or its nearest ancestor that handles the kind (null if none): where an event at the node goes.
cp::engine::Scenode* PointerEventHandlerOf(cp::engine::Scenode* node, PointerEventKind kind);

}  // namespace cp::ui
