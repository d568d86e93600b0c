/*
 * Keeps the input state in one function-local static and changes it only at frame borders. The
 * Queue methods append changes; NewFrame first retires the marks of the last frame, then replays
 * the queue in order, and the getters read the result. Feeding input therefore shows no effect
 * until NewFrame runs. Nothing here locks, so feeding, reading and NewFrame belong on one thread.
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <set>
#include <variant>

namespace cp::engine {

namespace {
struct MouseMove {
  Vector2 position;
};
struct MouseButton {
  int button;
  bool down;
};
struct TouchChange {
  int fingerId;
  TouchPhase phase;
  Vector2 position;
};
struct KeyChange {
  KeyCode key;
  bool down;
};
using Change = std::variant<MouseMove, MouseButton, TouchChange, KeyChange>;

constexpr int kButtons = 3;

struct State {
  std::vector<Touch> touches;
  Vector2 mouse;
  // `held` lasts from press to release, while `down` and `up` are cleared by each NewFrame. The
  // key sets below work the same way.
  bool held[kButtons] = {}, down[kButtons] = {}, up[kButtons] = {};
  std::set<KeyCode> keysHeld, keysDown, keysUp;
  std::vector<Change> queue;
};
State& S() {
  static State s;
  return s;
}
bool ValidButton(int b) { return b >= 0 && b < kButtons; }

void Apply(State& s, const TouchChange& c) {
  auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.fingerId == c.fingerId; });
  if (it == s.touches.end()) {
    // A lift for an unknown finger has no touch to end, so it is dropped instead of creating one.
    if (c.phase == TouchPhase::Ended || c.phase == TouchPhase::Canceled) return;
    Touch t;
    t.fingerId = c.fingerId;
    t.position = t.rawPosition = c.position;
    t.tapCount = 1;
    // A new finger starts as Began even when the queued phase says Moved, so a touch cannot appear
    // without a beginning.
    t.phase = TouchPhase::Began;
    t.pressure = t.maximumPossiblePressure = 1;
    s.touches.push_back(t);
    return;
  }
  it->deltaPosition = c.position - it->position;
  it->position = it->rawPosition = c.position;
  // A finger that began this frame keeps Began until the frame has seen it.
  if (it->phase != TouchPhase::Began || c.phase == TouchPhase::Ended || c.phase == TouchPhase::Canceled)
    it->phase = c.phase;
}
}  // namespace

std::string KeyName(KeyCode key) {
  switch (key) {
    case KeyCode::None:
      return "None";
    case KeyCode::Backspace:
      return "Backspace";
    case KeyCode::Tab:
      return "Tab";
    case KeyCode::Return:
      return "Return";
    case KeyCode::Escape:
      return "Escape";
    case KeyCode::Space:
      return "Space";
    case KeyCode::Menu:
      return "Menu";
  }
  // Reached by values outside the enumerators, such as a cast 65, which gives "65".
  return std::to_string(static_cast<int>(key));
}

int Input::TouchCount() { return static_cast<int>(S().touches.size()); }
// The pointer goes into the touch vector, so it must not be kept past the next NewFrame or Reset,
// which may move or remove elements.
const Touch* Input::GetTouch(int index) {
  auto& t = S().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? &t[static_cast<size_t>(index)] : nullptr;
}
Vector2 Input::MousePosition() { return S().mouse; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().held[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().down[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().up[b]; }
bool Input::GetKey(KeyCode k) { return S().keysHeld.count(k) > 0; }
bool Input::GetKeyDown(KeyCode k) { return S().keysDown.count(k) > 0; }
bool Input::GetKeyUp(KeyCode k) { return S().keysUp.count(k) > 0; }

void Input::QueueMousePosition(Vector2 p) { S().queue.push_back(MouseMove{p}); }
void Input::QueueMouseButton(int b, bool down) {
  // Invalid buttons are stopped here because NewFrame indexes its arrays with the queued number
  // unchecked.
  if (ValidButton(b)) S().queue.push_back(MouseButton{b, down});
}
void Input::QueueTouch(int id, TouchPhase phase, Vector2 p) { S().queue.push_back(TouchChange{id, phase, p}); }
void Input::QueueKey(KeyCode k, bool down) { S().queue.push_back(KeyChange{k, down}); }

void Input::NewFrame() {
  State& s = S();
  // Ended touches have been visible for one frame and go now. This must precede the loop below,
  // which would turn them Stationary and keep them for good.
  std::erase_if(s.touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  std::fill(std::begin(s.down), std::end(s.down), false);
  std::fill(std::begin(s.up), std::end(s.up), false);
  s.keysDown.clear();
  s.keysUp.clear();
  // The queue is taken out before it is replayed; the clear() then guarantees an empty one, as a
  // moved-from vector's content is unspecified.
  auto queue = std::move(s.queue);
  s.queue.clear();
  for (const auto& change : queue) {
    if (auto* m = std::get_if<MouseMove>(&change)) {
      s.mouse = m->position;
    } else if (auto* b = std::get_if<MouseButton>(&change)) {
      // A repeated press or release changes nothing and must not set a second mark. A press and
      // release queued in the same frame set both `down` and `up` and leave `held` false.
      if (b->down == s.held[b->button]) continue;
      s.held[b->button] = b->down;
      (b->down ? s.down : s.up)[b->button] = true;
    } else if (auto* t = std::get_if<TouchChange>(&change)) {
      Apply(s, *t);
    } else if (auto* k = std::get_if<KeyChange>(&change)) {
      // As for buttons: a repeated key press while the key is held gives no new `keysDown` entry.
      if (k->down == (s.keysHeld.count(k->key) > 0)) continue;
      if (k->down) {
        s.keysHeld.insert(k->key);
        s.keysDown.insert(k->key);
      } else {
        s.keysHeld.erase(k->key);
        s.keysUp.insert(k->key);
      }
    }
  }
}

void Input::Reset() { S() = State{}; }

}  // namespace cp::engine
