/*
 * Keeps the scene tree: nodes own their children through shared pointers, while parent links and
 * returned nodes are plain pointers. World values are not stored but worked out by walking parent
 * links, so moving a parent moves its subtree without touching it. Position changes end in
 * SetLocalPosition and SyncRect, which tell the node's RectTransform. Creating, reparenting and
 * attaching call Engine's Touch, and whatever changes a node's effective activity runs the
 * component hooks at once. Since hooks are user code that may destroy or move nodes, the tree is
 * updated before they run.
 */
#include "platform/engine/Scenode.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"

namespace cp::engine {

Scenode::Scenode(std::string name) : name_(std::move(name)) {}

Scenode* Scenode::Create(std::string name) { return Create(std::move(name), nullptr); }

// A null or destroyed parent puts the node at the root of the scene the engine picks. The owning
// pointer goes into the parent's or scene's list, so the returned pointer does not keep the node
// alive.
Scenode* Scenode::Create(std::string name, Scenode* parent) {
  auto node = std::make_shared<Scenode>(std::move(name));
  if (Alive(parent)) {
    node->parent_ = parent;
    node->scene_ = parent->scene_;
    parent->children_.push_back(node);
  } else {
    Scene* scene = Engine::Get().SceneForNewNode();
    node->scene_ = scene;
    scene->roots_.push_back(node);
  }
  Engine::Get().Touch();
  return node.get();
}

// One inactive ancestor is enough to make the node inactive. Only this node's own destroyed state
// is checked, not that of its ancestors.
bool Scenode::ActiveInHierarchy() const {
  for (const Scenode* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return !IsDestroyed();
}

void Scenode::SetActive(bool on) {
  if (activeSelf_ == on || IsDestroyed()) return;
  // Under an inactive ancestor the flag is stored but no hook runs, because the node's effective
  // state does not change. The stored flag counts once the ancestor becomes active.
  bool parentActive = !parent_ || parent_->ActiveInHierarchy();
  activeSelf_ = on;
  if (!parentActive) return;
  if (on)
    Engine::Get().RunActivation(this);
  else
    Engine::Get().RunDeactivation(this);
}

bool Scenode::SetParent(Scenode* parent, bool worldPositionStays) {
  if (!worldPositionStays) return SetParent(parent);
  // World values are read before the move, since afterwards they would be computed through the new
  // parent.
  Vector3 pos = Position(), scale = LossyScale();
  Quaternion rot = Rotation();
  if (!SetParent(parent)) return false;
  TakeWorldValues(pos, rot, scale);
  return true;
}

// Solves for the local values that give these world values under the current parent. A world scale
// of 6 under a parent scale of 2 becomes a local scale of 3; an axis where the parent's scale is 0
// gets 0 instead of a division by zero.
void Scenode::TakeWorldValues(Vector3 pos, Quaternion rot, Vector3 scale) {
  Quaternion parentRot = parent_ ? parent_->Rotation() : Quaternion{};
  Vector3 parentScale = parent_ ? parent_->LossyScale() : Vector3{1, 1, 1};
  // Negating x, y and z inverts a rotation only while the quaternion has unit length.
  localRotation_ = Quaternion{-parentRot.x, -parentRot.y, -parentRot.z, parentRot.w} * rot;
  auto div = [](float a, float b) { return b != 0 ? a / b : 0; };
  localScale_ = {div(scale.x, parentScale.x), div(scale.y, parentScale.y), div(scale.z, parentScale.z)};
  SetPosition(pos);
}

bool Scenode::SetParent(Scenode* parent) {
  // Keeping the same parent counts as success and leaves the sibling order alone.
  if (IsDestroyed() || parent == parent_) return !IsDestroyed();
  if (parent && parent->IsDestroyed()) return false;
  // Walking up from the new parent finds this node if the move would close a loop, which would
  // make every later walk to the root endless.
  for (Scenode* p = parent; p; p = p->parent_)
    if (p == this) return false;
  // Taken before the links change, to be compared with the state under the new parent.
  bool wasActive = ActiveInHierarchy();
  // This reference keeps the node alive between its removal from the old owner's list and its
  // entry in the new one.
  auto self = std::static_pointer_cast<Scenode>(shared_from_this());
  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  from.erase(std::find(from.begin(), from.end(), self));
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(self);
  } else {
    scene_->roots_.push_back(self);
  }
  // Every node stores its scene, so the whole subtree must follow the new parent's. A node that
  // becomes a root stays in the scene it is in.
  if (parent && parent->scene_ != scene_) {
    std::vector<Scenode*> stack{this};
    while (!stack.empty()) {
      Scenode* n = stack.back();
      stack.pop_back();
      n->scene_ = parent->scene_;
      for (auto& c : n->children_) stack.push_back(c.get());
    }
  }
  Engine::Get().Touch();
  SyncRect();
  bool nowActive = ActiveInHierarchy();
  // Hooks run only if the move changed the effective state; moving between two active parents
  // wakes nothing again.
  if (wasActive != nowActive) {
    if (nowActive)
      Engine::Get().RunActivation(this);
    else
      Engine::Get().RunDeactivation(this);
  }
  return true;
}

Scenode* Scenode::GetChild(int index) const {
  return index >= 0 && index < ChildCount() ? children_[index].get() : nullptr;
}

// The index counts among the parent's children, or among the scene's roots for a root node, and is
// -1 when the list does not hold the node.
int Scenode::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Empty steps are skipped, so "a//b" and "a/b/" find the same node as "a/b". There is no going
// back: if the first child "a" has no "b", the result is null even when a second "a" has one.
// Inactive nodes are found too.
Scenode* Scenode::Find(std::string_view path) const {
  const Scenode* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) continue;
    const Scenode* next = nullptr;
    for (auto& c : cur->children_)
      if (!c->IsDestroyed() && c->name_ == step) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Scenode*>(cur);
}

// Each ancestor's matrix is multiplied on the left, so a point passes through this node's own
// transform first and the root's last.
Matrix4x4 Scenode::LocalToWorld() const {
  Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  for (const Scenode* p = parent_; p; p = p->parent_)
    m = Matrix4x4::TRS(p->localPosition_, p->localRotation_, p->localScale_) * m;
  return m;
}

void Scenode::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  SyncRect();
}

void Scenode::SyncRect() {
  if (auto* rt = GetComponent<RectTransform>()) rt->LocalPositionChanged();
}

void Scenode::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quaternion Scenode::Rotation() const {
  Quaternion q = localRotation_;
  for (const Scenode* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

Vector3 Scenode::LossyScale() const {
  Vector3 s = localScale_;
  for (const Scenode* p = parent_; p; p = p->parent_) s = Vector3::Scale(p->localScale_, s);
  return s;
}

// Copies the subtree below `from` under `to`; components attach while the copy's root is inactive.
void Scenode::CopyTree(const Scenode* from, Scenode* to, InstantiateMap& map, std::vector<Component*>& copies) {
  // The map leads from each original node and component to its copy, for RemapAfterInstantiate to
  // use once the tree is complete.
  map.copies[from] = to;
  for (const auto& c : from->Components()) {
    if (c->IsDestroyed()) continue;
    if (auto copy = c->CloneForInstantiate()) {
      Component* made = to->AddCopiedComponent(std::move(copy), *c);
      if (!made) continue;
      map.copies[c.get()] = made;
      copies.push_back(made);
    }
  }
  for (const auto& child : from->Children()) {
    if (child->IsDestroyed()) continue;
    Scenode* made = Scenode::Create(child->Name(), to);
    made->CopyNodeValues(*child);
    CopyTree(child.get(), made, map, copies);
  }
}

void Scenode::CopyNodeValues(const Scenode& from) {
  activeSelf_ = from.activeSelf_;
  layer_ = from.layer_;
  localPosition_ = from.localPosition_;
  localRotation_ = from.localRotation_;
  localScale_ = from.localScale_;
}

// The type name is set before Attach, which consults the type argument only when the name is
// empty; void therefore serves as a filler.
Component* Scenode::AddCopiedComponent(std::shared_ptr<Component> copy, const Component& from) {
  copy->typeName_ = from.typeName_;
  copy->enabled_ = from.enabled_;
  return Attach(std::move(copy), typeid(void));
}

Scenode* Scenode::Instantiate(const Scenode* original, Scenode* parent, bool worldPositionStays) {
  if (!Alive(original)) return nullptr;
  Scenode* root = Create(original->name_, Alive(parent) ? parent : nullptr);
  root->CopyNodeValues(*original);
  bool active = root->activeSelf_;
  root->activeSelf_ = false;  // nothing wakes before the whole copy exists
  InstantiateMap map;
  std::vector<Component*> copies;
  CopyTree(original, root, map, copies);
  // Remapping waits for the whole tree, because a component may refer to a node or component
  // copied after it.
  for (Component* c : copies) c->RemapAfterInstantiate(map);
  if (worldPositionStays) root->TakeWorldValues(original->Position(), original->Rotation(), original->LossyScale());
  root->SyncRect();
  // Restores the saved flag through SetActive, so an active copy under an active parent wakes here
  // in one pass. An inactive original gives a copy that stays asleep.
  root->SetActive(active);
  return root;
}

// Undoes translation, rotation and scale in that order, the reverse of how they are applied. With
// local position 10 and scale 2, a parent-space 16 becomes (16 - 10) / 2 = 3. An axis scaled to 0
// has no inverse and yields 0.
Vector3 Scenode::InverseTransformPoint(Vector3 world) const {
  // From the root down, by recursion: a scroll step calls this several times and must not allocate.
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  Quaternion q = localRotation_;
  Quaternion inv{-q.x, -q.y, -q.z, q.w};
  p = inv * (p - localPosition_);
  Vector3 s = localScale_;
  return {s.x != 0 ? p.x / s.x : 0, s.y != 0 ? p.y / s.y : 0, s.z != 0 ? p.z / s.z : 0};
}

Component* Scenode::AddComponent(std::string_view typeName) {
  auto c = ComponentTypes::Create(typeName);
  if (!c) {
    EngineLog::Error("AddComponent: unknown component type '" + std::string(typeName) + "'");
    return nullptr;
  }
  c->typeName_ = std::string(typeName);
  return Attach(std::move(c), typeid(void));
}

// Matches the exact name, so a base type's name does not find a derived component, unlike the
// template version with its dynamic_cast.
Component* Scenode::GetComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->IsDestroyed() && c->typeName_ == typeName) return c.get();
  return nullptr;
}

// The component is linked to its node and listed before any hook runs, so Awake can already look
// it up. On an inactive node no hook runs here.
Component* Scenode::Attach(std::shared_ptr<Component> c, std::type_index type) {
  if (IsDestroyed()) return nullptr;
  auto keep = weak_from_this().lock();  // Awake may destroy this node
  if (c->typeName_.empty()) c->typeName_ = ComponentTypes::NameOf(type);
  c->node_ = this;
  components_.push_back(c);
  Engine::Get().Touch();
  Component* raw = c.get();
  if (ActiveInHierarchy()) {
    raw->awoken_ = true;
    Engine::CallHook(raw, "Awake", [raw] { raw->Awake(); });
    // All conditions are read afresh because Awake may have disabled or destroyed the component,
    // switched off its node or already caused it to be enabled. Setting enabledState_ before the
    // call prevents a second OnEnable from within the first.
    if (raw->enabled_ && !raw->IsDestroyed() && !raw->enabledState_ && raw->node_->ActiveInHierarchy()) {
      raw->enabledState_ = true;
      Engine::CallHook(raw, "OnEnable", [raw] { raw->OnEnable(); });
    }
  }
  return raw->IsDestroyed() ? nullptr : raw;  // destroyed while waking: freed with the last reference
}

}  // namespace cp::engine
