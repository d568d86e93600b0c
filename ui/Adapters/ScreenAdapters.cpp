/*
 * Turns screen size, safe area and device model into anchors, scales and a resolution, and sets up
 * small scene parts such as toggles and masks. The safe area passes from the screen through the
 * device check into the anchors when the component starts. The components work independently of
 * one another. Only the aspect ratio controller publishes itself, through a static pointer set on
 * waking and cleared on destruction.
 */
#include "ui/Adapters/ScreenAdapters.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"

namespace E = cp::engine;

// Entries must be lower case, because only the device model is lowered before the search.
std::vector<std::string> SafeAreaAdapter::SpecialDevices = {"huawei"};
int32_t SafeAreaAdapter::SafeX = 132;

void SafeAreaAdapter::Start() {
  rectTransform = Node()->GetComponent<E::RectTransform>();
  AdaptSafeArea();
}

// On a listed device an area that starts at 0 or spans the full width is replaced by a fixed
// inset. At a width of 2400 that gives x 132 and width 2400 - 264 = 2136.
E::Rect SafeAreaAdapter::GetSafeArea() const {
  E::Rect sa = E::Screen::SafeArea();
  const float width = static_cast<float>(E::Screen::Width());
  if (IsSpecialDevice() && (sa.x == 0 || sa.width == width)) {
    sa.x = static_cast<float>(SafeX);
    sa.width = width - 2.0f * static_cast<float>(SafeX);
  }
  return sa;
}

bool SafeAreaAdapter::IsXXXDevice(const std::string& device) const {
  std::string model = E::Device::Facts().deviceModel;
  // The unsigned char parameter matters: tolower is undefined for negative char values.
  std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
  return model.find(device) != std::string::npos;
}

bool SafeAreaAdapter::IsSpecialDevice() const {
  return std::any_of(SpecialDevices.begin(), SpecialDevices.end(),
                     [this](const std::string& d) { return IsXXXDevice(d); });
}

// With a width of 2000 and a safe area from 100 to 1960, left is 0.05 and right 0.02. The larger
// one is used on both sides, so the anchors run from 0.05 to 0.95 and the content stays centred.
void SafeAreaAdapter::AdaptSafeArea() {
  const float width = static_cast<float>(E::Screen::Width());
  // A screen without a width has nothing to inset.
  if (!rectTransform || width <= 0) return;
  E::Rect sa = GetSafeArea();
  float left = sa.x / width;
  float right = 1 - (sa.x + sa.width) / width;
  float m = std::max(left, right);
  rectTransform->SetAnchorMin({m, 0});
  rectTransform->SetAnchorMax({1 - m, 1});
}

// The source is the area to cover, the destination the background. Ratios below 1 are raised to 1,
// so a background is never shrunk. A 2400x1080 parent over a 1920x1080 background gives 1.25 and
// 1, hence 1.25.
float CSBGScale::CoverScale(float srcWidth, float srcHeight, float destWidth, float destHeight) {
  // A zero-sized background cannot be scaled to cover anything: it stays as it is.
  float w = destWidth > 0 ? std::max(srcWidth / destWidth, 1.0f) : 1.0f;
  float h = destHeight > 0 ? std::max(srcHeight / destHeight, 1.0f) : 1.0f;
  return std::max(w, h);
}

void CSBGScale::Awake() { E::EngineLog::Info("OBX1B429 CSBGScale Awake FUNCTION Called"); }

// Measures the image against its own parent node, and leaves the scale alone if either has no
// RectTransform.
void CSBGScale::Start() {
  if (!E::Alive(mBG)) return;
  auto* bg = mBG->Node()->GetComponent<E::RectTransform>();
  auto* parentNode = mBG->Node()->Parent();
  auto* parent = parentNode ? parentNode->GetComponent<E::RectTransform>() : nullptr;
  if (!bg || !parent) return;
  E::Rect p = parent->GetRect(), b = bg->GetRect();
  float s = CoverScale(p.width, p.height, b.width, b.height);
  mBG->Node()->SetLocalScale({s, s, 1});
  E::EngineLog::Info("OBX1B429 CSBGScale Called");
}

void BackgroundAdapter::Adapt() {
  for (auto* r : m_Rect)
    if (E::Alive(r)) Resize(r);
}

void GlobalSystemKeyHandler::Update() {
  if (!E::Input::GetKeyDown(E::KeyCode::Escape)) return;
  E::EngineLog::Info("[GlobalSystemKeyHandler]SystemKey: " + E::KeyName(E::KeyCode::Escape) + " pressed");
  auto activity = cp::android::Bridge::Class(cp::android::kMainActivityClass).GetStaticObject("instance");
  activity.Call("doQuitApplication");
}

// Only the text colour is set here; the on and off objects keep their scene state until
// onToggleChanged runs.
void ToggleItem::Start() {
  toggle = Node()->GetComponent<cp::ui::Toggle>();
  if (toggleText && toggle) toggleText->color(toggle->IsOn() ? onColor : offColor);
}

void ToggleItem::onToggleChanged(bool value) {
  if (toggleOnGo) toggleOnGo->SetActive(value);
  if (toggleOffGo) toggleOffGo->SetActive(!value);
  if (toggleText) toggleText->color(value ? onColor : offColor);
}

void MaskAdapter::Awake() {
  if (maskButton) maskButton->SetEnabled(false);
}

void InGameConsole::Awake() {
  if (auto* console = Node()->Find(kConsoleChild)) E::Destroy(console);
}

E::Vector3 DrawRaycastTarget::fourCorners[4];

E::Vector3 VozIrarozari::UIScaleHelper::UIScaleHelper::s_scalePCUI{0.8f, 0.8f, 1};

namespace VozIrarozari {

AspectRatioController* AspectRatioController::s_AspectRatioController = nullptr;

// The first controller to wake keeps the pointer; later ones don't replace it.
void AspectRatioController::Awake() {
  if (!s_AspectRatioController) s_AspectRatioController = this;
}

void AspectRatioController::OnDestroy() {
  // Only the holder clears the pointer, so destroying another controller leaves it valid.
  if (s_AspectRatioController == this) s_AspectRatioController = nullptr;
}

// The ratio is stored even when it isn't applied. Applying keeps the current width and derives the
// height: 1920 at 16:9 gives 1080.
void AspectRatioController::SetAspectRatio(float w, float h, bool apply) {
  aspectRatioWidth = w;
  aspectRatioHeight = h;
  aspect = w / h;
  // A zero or non-finite aspect gives no height to ask for.
  if (!apply || !std::isfinite(aspect) || aspect <= 0) return;
  int width = E::Screen::Width();
  int height = static_cast<int>(std::nearbyint(static_cast<float>(width) / aspect));  // halves to even
  E::Screen::SetResolution(width, height, E::Screen::FullScreen());
}

}  // namespace VozIrarozari
