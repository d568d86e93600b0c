#pragma once
// Facts of the machine the player runs on, read from Linux where it has them (processor, memory, model,
// operating system, battery); the screen's facts are the screen's own (Screen). Any thread may read. A test sets
// its own facts with SetFacts; ResetFacts goes back to the machine's.
#include <string>

namespace cp::engine {

struct DeviceFacts {
  float batteryLevel = -1;  // a fraction, 1 = full; -1 when the machine has no battery
  std::string processorType;
  int processorFrequency = 0;  // MHz
  int processorCount = 0;
  int systemMemorySize = 0;  // MB
  std::string deviceModel;
  std::string operatingSystem;
};

class Device {
 public:
  // The test's facts when set, else the machine's (the battery read afresh on every call).
  static DeviceFacts Facts();
  static void SetFacts(DeviceFacts facts);
  static void ResetFacts();
  // The machine's facts as read from Linux.
  static DeviceFacts ReadMachineFacts();
};

// The system clipboard. A headless player has no display server, so the text is held here for the process.
class Clipboard {
 public:
  static void SetText(std::string text);
  static std::string Text();
};

}  // namespace cp::engine
