/*
 * Stateless helpers that build, search, clear and relayer parts of the scene tree, plus one test
 * of what lies on top on screen. Both EnsureChild forms look a node up first and create one only
 * on a miss, attaching it through AddToParent, which finishes with ResetLocal. The layer helpers
 * walk the tree by recursion, while the name searches look at direct children only. Arguments are
 * checked with Alive before use, so a destroyed object is treated like null.
 */
#include "core/host/ScenodeExt.h"

#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"

namespace Quenfor::Framework::Base {

using cp::engine::Alive;

void ScenodeExt::AddToParent(Scenode* go, Scenode* parent) {
  if (!Alive(go)) return;
  go->SetParent(Alive(parent) ? parent : nullptr);
  // The reset follows the parent change, so that zero position and unit scale are measured against
  // the new parent.
  ResetLocal(go, true, true, true);
}

Scenode* ScenodeExt::EnsureChild(Scenode* go, const std::string& strChild) {
  if (!Alive(go)) return nullptr;
  if (Scenode* found = go->Find(strChild)) return found;
  Scenode* made = Scenode::Create(strChild);
  AddToParent(made, go);
  return made;
}

RectTransform* ScenodeExt::EnsureChild(RectTransform* trans, const std::string& strChild) {
  if (!Alive(trans)) return nullptr;
  Scenode* node = trans->Node();
  if (Scenode* found = node->Find(strChild)) return found->GetComponent<RectTransform>();
  Scenode* made = Scenode::Create(strChild);
  auto* rt = made->AddComponent<RectTransform>();
  AddToParent(made, node);
  // The rect values are set after AddToParent because its reset writes the local position and
  // would otherwise have the last word. Anchors from (0,0) to (1,1) with a zero size delta make
  // the rect as large as its parent: under an 800 by 600 parent it is 800 by 600.
  rt->SetPivot({0, 0});
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});
  rt->SetAnchoredPosition3D({0, 0, 0});
  return rt;
}

void ScenodeExt::DelAllChild(Scenode* trans) {
  if (!Alive(trans)) return;
  // Counting down keeps the remaining indices valid whether or not a destroyed child leaves the
  // list at once.
  for (int i = trans->ChildCount() - 1; i >= 0; --i) cp::engine::Destroy(trans->GetChild(i));
}

void ScenodeExt::ResetLocal(Scenode* trans, bool locPos, bool locScale, bool locEuler) {
  if (!Alive(trans)) return;
  if (locPos) trans->SetLocalPosition({0, 0, 0});
  if (locScale) trans->SetLocalScale({1, 1, 1});
  if (locEuler) trans->SetLocalEulerAngles({0, 0, 0});
}

void ScenodeExt::SetLayer(Scenode* go, int layer, bool changeChild) {
  if (!Alive(go)) return;
  if (changeChild)
    for (int i = 0; i < go->ChildCount(); ++i)
      if (Scenode* c = go->GetChild(i); Alive(c)) SetLayer(c, layer, true);
  go->SetLayer(layer);
}

void ScenodeExt::SetChildLayer(Scenode* go, int layer) {
  if (!Alive(go)) return;
  // A node with children keeps its own layer and only passes the call on. With root holding A and
  // C, and A holding B, only B and C change.
  if (go->ChildCount() == 0) {
    go->SetLayer(layer);
    return;
  }
  for (int i = 0; i < go->ChildCount(); ++i)
    if (Scenode* c = go->GetChild(i); Alive(c)) SetChildLayer(c, layer);
}

Scenode* ScenodeExt::FindChildTrans(Scenode* go, const std::string& path) {
  return Alive(go) ? go->Find(path) : nullptr;
}

Scenode* ScenodeExt::FindChild(Scenode* go, const std::string& path) { return FindChildTrans(go, path); }

Scenode* ScenodeExt::FindFirstChildWithName(Scenode* go, const std::string& childName) {
  if (!Alive(go)) return nullptr;
  for (int i = 0; i < go->ChildCount(); ++i)
    if (Scenode* c = go->GetChild(i); Alive(c) && c->Name() == childName) return c;
  return nullptr;
}

Scenode* ScenodeExt::FindFirstChildWithPartName(Scenode* go, const std::string& childName) {
  if (!Alive(go)) return nullptr;
  // The match is a case-sensitive substring test in child order, so an empty childName matches the
  // first live child.
  for (int i = 0; i < go->ChildCount(); ++i)
    if (Scenode* c = go->GetChild(i); Alive(c) && c->Name().find(childName) != std::string::npos) return c;
  return nullptr;
}

Scenode* ScenodeExt::FindFirstChildTransWithPartName(Scenode* go, const std::string& childName) {
  return FindFirstChildWithPartName(go, childName);
}

bool ScenodeExt::IsTopInScreen(Scenode* go, Camera* UICamera) {
  if (!Alive(go)) return false;
  auto* events = cp::engine::EventSystem::Current();
  if (!events) return true;
  cp::engine::Vector3 point = go->Position();
  if (auto* rt = go->GetComponent<RectTransform>()) {
    cp::engine::Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // The mean of the four corners is the rect's centre wherever its pivot lies: corners (0,0),
    // (0,100), (200,100) and (200,0) give (100,50).
    point = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  }
  cp::engine::Vector3 screen = Alive(UICamera) ? UICamera->WorldToScreenPoint(point) : point;
  auto hits = events->RaycastAll({screen.x, screen.y});
  if (hits.empty()) return true;
  Scenode* top = hits.front().node.Get();
  if (!top) return true;
  // The front hit may be a descendant of `go`, such as a label on a button, so the walk climbs its
  // parents and accepts `go` anywhere on the way.
  for (Scenode* n = top; n; n = n->Parent())
    if (n == go) return true;
  return false;
}

}  // namespace Quenfor::Framework::Base
