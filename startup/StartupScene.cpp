/*
 * Builds the start-up screen in code as a tree of nodes under one root. Small helpers create a
 * node, attach its component and return a pointer, which the builder stores in the ui fields of
 * the dialog or progress display that owns it. The finished parts are then handed to the
 * controller, which reaches them only through those references. Sizes and offsets are in units of
 * the 1280 by 720 reference resolution.
 */
#include "startup/StartupScene.h"

#include "platform/engine/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "platform/ui/VideoPlayer.h"

namespace VozIrarozari {

using cp::engine::Color;
using cp::engine::RectTransform;
using cp::engine::Scenode;
using cp::engine::Vector2;

namespace {

// A rect on `node` anchored between anchorMin and anchorMax of its parent, offset and sized from there.
RectTransform* Place(Scenode* node, Vector2 anchorMin, Vector2 anchorMax, Vector2 size = {}, Vector2 position = {}) {
  // Reuses a rect that the node already has, so Place can be called on nodes whose components were
  // added earlier, such as the texts.
  auto* rt = node->GetComponent<RectTransform>();
  if (!rt) rt = node->AddComponent<RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

// Returns the text it was given, so a call can be assigned straight to a ui field.
cp::ui::Text* Style(cp::ui::Text* t, int size, cp::ui::TextAnchor alignment) {
  t->SetFontSize(size);
  t->SetAlignment(alignment);
  t->color(Color{0.92f, 0.94f, 0.98f, 1});
  return t;
}

cp::ui::Text* AddText(Scenode* parent, const char* name, std::string text = "") {
  auto* t = Scenode::Create(name, parent)->AddComponent<cp::ui::Text>();
  t->SetText(std::move(text));
  return t;
}

Scenode* AddButton(Scenode* parent, const char* name, const char* caption) {
  auto* node = Scenode::Create(name, parent);
  node->AddComponent<cp::ui::Button>();
  AddText(node, "Label", caption);
  return node;
}

// Both dialogs have this same structure, so one component type serves the app update and the
// general questions. The captions set here are the initial ones.
UpdateConfirm* AddDialog(Scenode* parent, const char* name) {
  auto* node = Scenode::Create(name, parent);
  auto* dialog = node->AddComponent<UpdateConfirm>();
  dialog->ui.titleText = AddText(node, "Title");
  dialog->ui.contentText = AddText(node, "Content");
  dialog->ui.tipText = AddText(node, "Tip");
  dialog->ui.confirmButton = AddButton(node, "ConfirmButton", "确定");
  dialog->ui.cancelButton = AddButton(node, "CancelButton", "取消");
  return dialog;
}

}  // namespace

StartupSceneBehaviour* BuildStartupScene(const StartupSceneLayout& layout) {
  auto* root = Scenode::Create("StartupScene");
  auto* canvas = Scenode::Create("Canvas", root);
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<cp::ui::Canvas>();
  auto* scaler = canvas->AddComponent<cp::ui::CanvasScaler>();
  scaler->uiScaleMode = cp::ui::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};

  // The splash covers the screen with the video's picture, tinted to a dark ground (the stand-in clip has no
  // frames of its own).
  auto* splashNode = Scenode::Create("Splash", canvas);
  // Anchors at opposite corners with no extra size make the splash follow the canvas at any screen
  // size.
  Place(splashNode, {0, 0}, {1, 1});
  auto* video = splashNode->AddComponent<cp::ui::VideoPlayer>();
  video->SetClip("splash", layout.splashClipSeconds);
  auto* cover = splashNode->AddComponent<cp::ui::RawImage>();
  cover->SetTexture("splash-video");
  cover->color(Color{0.07f, 0.10f, 0.20f, 1});
  auto* splash = splashNode->AddComponent<SplashScreen>();
  splash->maxDuration = layout.splashMaxDuration;

  // The progress display near the bottom: a track with a fill that follows the slider, a tip above it and two
  // below.
  auto* progressNode = Scenode::Create("UpdateProgressBar", canvas);
  // The anchors span the full width, so the size of -160 is relative to it: at a width of 1280 the
  // display is 1120 wide. Its height is a fixed 140.
  Place(progressNode, {0, 0}, {1, 0}, {-160, 140}, {0, 110});
  auto* progress = progressNode->AddComponent<UpdateProgressBar>();
  auto* barNode = Scenode::Create("Bar", progressNode);
  Place(barNode, {0, 0.5f}, {1, 0.5f}, {0, 18});
  barNode->AddComponent<cp::ui::Image>()->color(Color{0.18f, 0.20f, 0.26f, 1});
  auto* fillNode = Scenode::Create("Fill", barNode);
  // Both anchors start at x = 0 with no extra size, so the fill has no width until the slider
  // reports a value.
  auto* fill = Place(fillNode, {0, 0}, {0, 1});
  fillNode->AddComponent<cp::ui::Image>()->color(Color{0.30f, 0.72f, 0.42f, 1});
  auto* bar = barNode->AddComponent<cp::ui::Slider>();
  // The listener keeps a Ref and tests it on each change, because the fill may be gone while the
  // slider still reports.
  cp::engine::Ref<RectTransform> fillRef(fill);
  bar->onValueChanged.AddListener([fillRef](float v) {
    // Moves the right anchor to the slider's value: 0.4 makes the fill cover the left 40 percent
    // of the track.
    if (auto* f = fillRef.Get()) f->SetAnchorMax({v, 1});
  });
  progress->ui.bar = bar;
  auto* upper = AddText(progressNode, "UpperMiddleText");
  Place(upper->Node(), {0, 1}, {1, 1}, {0, 40}, {0, -20});
  progress->ui.upperMiddleText = Style(upper, 26, cp::ui::TextAnchor::MiddleCenter);
  auto* lowerLeft = AddText(progressNode, "LowerLeftText");
  // The lower texts share the width at the 0.5 anchor, 560 units each on a display 1120 wide.
  Place(lowerLeft->Node(), {0, 0}, {0.5f, 0}, {0, 36}, {0, 18});
  progress->ui.lowerLeftText = Style(lowerLeft, 22, cp::ui::TextAnchor::MiddleLeft);
  auto* lowerRight = AddText(progressNode, "LowerRightText");
  Place(lowerRight->Node(), {0.5f, 0}, {1, 0}, {0, 36}, {0, 18});
  progress->ui.lowerRightText = Style(lowerRight, 22, cp::ui::TextAnchor::MiddleRight);

  auto* versionConfirm = AddDialog(canvas, "VersionUpdateConfirm");
  auto* confirm = AddDialog(canvas, "ConfirmDialog");

  // Start and the stages skip or work around a reference that is null, so a forgotten assignment
  // below shows up as a missing part of the screen and not as an error.
  auto* controller = root->AddComponent<StartupSceneBehaviour>();
  controller->versionUpdateConfirm = versionConfirm;
  controller->confirmDialog = confirm;
  controller->updateProgressBar = progress;
  controller->splashScreen = splash;
  return controller;
}

}  // namespace VozIrarozari
