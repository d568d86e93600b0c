#include "startup/StartupScene.h"

#include "platform/ui/Controls.h"
#include "platform/ui/VideoPlayer.h"

namespace VozIrarozari {

using cp::engine::Scenode;

namespace {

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

  auto* splashNode = Scenode::Create("Splash", canvas);
  auto* video = splashNode->AddComponent<cp::ui::VideoPlayer>();
  video->SetClip("splash", layout.splashClipSeconds);
  splashNode->AddComponent<cp::ui::RawImage>()->SetTexture("splash-video");
  auto* splash = splashNode->AddComponent<SplashScreen>();
  splash->maxDuration = layout.splashMaxDuration;

  auto* progressNode = Scenode::Create("UpdateProgressBar", canvas);
  auto* progress = progressNode->AddComponent<UpdateProgressBar>();
  progress->ui.bar = Scenode::Create("Bar", progressNode)->AddComponent<cp::ui::Slider>();
  progress->ui.upperMiddleText = AddText(progressNode, "UpperMiddleText");
  progress->ui.lowerLeftText = AddText(progressNode, "LowerLeftText");
  progress->ui.lowerRightText = AddText(progressNode, "LowerRightText");

  auto* versionConfirm = AddDialog(canvas, "VersionUpdateConfirm");
  auto* confirm = AddDialog(canvas, "ConfirmDialog");

  auto* controller = root->AddComponent<StartupSceneBehaviour>();
  controller->versionUpdateConfirm = versionConfirm;
  controller->confirmDialog = confirm;
  controller->updateProgressBar = progress;
  controller->splashScreen = splash;
  return controller;
}

}  // namespace VozIrarozari
