/*
 * Turns a text script of taps and drags into mouse steps and queues them as their frames come
 * round. Load reads the file and hands its text to Parse, which expands each event into a press,
 * any moves and a release, filed by frame number in the newest section. BeforeFrame looks up the
 * current frame in each started section and queues what it finds. Parse adds to `out` without
 * clearing it, so what it filed before an error stays there.
 */
#include "app/InputReplay.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"

namespace cp::app {

namespace {
constexpr std::size_t kMaxBytes = 1 << 20;
// Keeps the sums in Parse in range: 100000000 + 1000 + 1 still fits a 32-bit long.
constexpr long kMaxFrame = 100000000;
constexpr int kMaxSteps = 1000;

// Succeeds only if the number uses up the whole word: "12x" fails, and "1.5" fails for a long
// because parsing stops at the point.
template <class T>
bool Read(const std::string& word, T& out) {
  const char* end = word.data() + word.size();
  auto r = std::from_chars(word.data(), end, out);
  return r.ec == std::errc{} && r.ptr == end;
}

std::string Point(engine::Vector2 p) {
  std::ostringstream s;
  s << "(" << p.x << ", " << p.y << ")";
  return s.str();
}
}  // namespace

std::optional<std::string> InputReplay::Load(const std::string& path, InputReplay& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the input script " + path;
  // One byte over the limit, so a file that is too large shows itself without being read whole.
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxBytes) return "the input script " + path + " is larger than 1 MiB";
  return Parse(text, path, out);
}

std::optional<std::string> InputReplay::Parse(const std::string& text, const std::string& name, InputReplay& out) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto bad = [&](const std::string& why) { return name + ":" + std::to_string(number) + ": " + why; };
    if (w[0] == "scene") {
      if (w.size() != 2) return bad("scene wants one scene name");
      out.sections_.push_back(Section{w[1], std::nullopt, {}});
      continue;
    }
    auto& steps = out.sections_.back().steps;
    long frame = 0;
    if (!Read(w[0], frame) || frame < 0 || frame > kMaxFrame)
      return bad("a frame number of 0 to 100000000 comes first");
    std::vector<float> n;
    for (std::size_t i = 2; i < w.size(); ++i) {
      float v = 0;
      if (!Read(w[i], v)) return bad("'" + w[i] + "' is not a number");
      n.push_back(v);
    }
    if (w.size() < 2) return bad("an event (tap or drag) follows the frame number");
    if (w[1] == "tap") {
      if (n.size() != 2) return bad("tap wants X Y");
      engine::Vector2 p{n[0], n[1]};
      steps[frame].push_back({p, 1, "tap at " + Point(p)});
      steps[frame + 1].push_back({p, -1, ""});
    } else if (w[1] == "drag") {
      if (n.size() != 4 && n.size() != 5) return bad("drag wants X1 Y1 X2 Y2 [STEPS]");
      int count = 10;
      if (n.size() == 5) {
        count = static_cast<int>(n[4]);
        // 2.5 becomes 2 and no longer equals the number read, so fractions are refused.
        if (static_cast<float>(count) != n[4] || count < 1 || count > kMaxSteps) return bad("drag STEPS is 1 to 1000");
      }
      engine::Vector2 a{n[0], n[1]}, b{n[2], n[3]};
      steps[frame].push_back({a, 1, "drag from " + Point(a) + " to " + Point(b)});
      // The press already sits at `a`, so k starts at 1, and the last move, at t = 1, lands on
      // `b`. With frame 10 and 4 steps from x 0 to 100, frames 11 to 14 move to 25, 50, 75 and
      // 100, and frame 15 releases.
      for (int k = 1; k <= count; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(count);
        steps[frame + k].push_back({a + (b - a) * t, 0, ""});
      }
      steps[frame + count + 1].push_back({b, -1, ""});
    } else {
      return bad("unknown event '" + w[1] + "' (tap or drag)");
    }
  }
  return std::nullopt;
}

void InputReplay::BeforeFrame(long frame) {
  const engine::Scene* active = engine::Engine::Get().ActiveScene();
  for (Section& section : sections_) {
    // The start is set once and kept, so a section goes on counting after its scene is left, and
    // several can run side by side.
    if (!section.start && (section.scene.empty() || (active && active->Name() == section.scene))) section.start = frame;
    if (!section.start) continue;
    auto it = section.steps.find(frame - *section.start);
    if (it == section.steps.end()) continue;
    for (const Step& s : it->second) {
      if (!s.note.empty()) engine::EngineLog::Info("[input] frame " + std::to_string(frame) + ": " + s.note);
      engine::Input::QueueMousePosition(s.position);
      if (s.button) engine::Input::QueueMouseButton(0, s.button > 0);
    }
    section.steps.erase(it);
  }
}

}  // namespace cp::app
