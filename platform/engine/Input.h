#pragma once
// Input of the desktop player: touches, the mouse and keys as this frame sees them. Whoever feeds input (the
// player's input replay, a test) queues changes; the frame loop applies them at the start of the next frame, so
// every component of one frame sees the same state, and "down this frame" lasts exactly one frame. Main thread.
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace cp::engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType { Direct = 0, Indirect = 1, Stylus = 2 };

struct Touch {
  int fingerId = 0;
  Vector2 position, rawPosition, deltaPosition;
  float deltaTime = 0;
  int tapCount = 0;
  TouchPhase phase = TouchPhase::Began;
  float pressure = 0, maximumPossiblePressure = 0;
  TouchType type = TouchType::Direct;
  float altitudeAngle = 0, azimuthAngle = 0, radius = 0, radiusVariance = 0;
};

enum class KeyCode { None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Menu = 319 };
// "Escape" and so on; a code without a name gives its number.
std::string KeyName(KeyCode key);

class Input {
 public:
  static int TouchCount();
  // Null when out of range.
  static const Touch* GetTouch(int index);
  static Vector2 MousePosition();
  // Buttons: 0 primary, 1 secondary, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // Feeding: applied at the start of the next frame, in the order queued.
  static void QueueMousePosition(Vector2 screen);
  static void QueueMouseButton(int button, bool down);
  // A new finger begins with Began; a known one moves (Moved) or lifts (Ended, Canceled).
  static void QueueTouch(int fingerId, TouchPhase phase, Vector2 screen);
  static void QueueKey(KeyCode key, bool down);

  // The frame loop: began touches turn stationary, ended ones go, down and up marks clear, then the queue applies.
  static void NewFrame();
  // Test control: nothing held, nothing queued.
  static void Reset();
};

}  // namespace cp::engine
