#pragma once
// The player's input replay: a small text file of taps and drags at frame numbers, fed to the engine's input as
// the primary mouse button, so a headless run can press what a user would. One event a line; '#' starts a
// comment; positions are screen pixels from the bottom-left corner:
//   FRAME tap X Y                     press at FRAME, release at the next frame
//   FRAME drag X1 Y1 X2 Y2 [STEPS]    press at (X1, Y1), move there in STEPS frames (default 10), release after
//   scene NAME                        the events below count their frames from the first frame of scene NAME
// Frames count from the run's first frame (0) until a scene line; the start-up's length varies, so a script for
// the main scene's UI starts with "scene AppMain".
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace cp::app {

class InputReplay {
 public:
  // Reads the file; an error text names the line that is wrong.
  static std::optional<std::string> Load(const std::string& path, InputReplay& out);
  // Parses the text of a file (`name` for error texts).
  static std::optional<std::string> Parse(const std::string& text, const std::string& name, InputReplay& out);

  // Queues the input of the frame about to run (frames counted from 0).
  void BeforeFrame(long frame);

 private:
  struct Step {
    engine::Vector2 position;
    int button = 0;    // 1 press, -1 release, 0 move only
    std::string note;  // logged when the event begins
  };
  struct Section {
    std::string scene;          // empty: from the run's first frame
    std::optional<long> start;  // the run's frame at which the scene was first active
    std::map<long, std::vector<Step>> steps;
  };
  std::vector<Section> sections_{Section{}};
};

}  // namespace cp::app
