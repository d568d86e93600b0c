#pragma once
// A scene object: the hierarchy node with its name, active flag, layer, local transform and components.
// Rules (main thread only):
//  - Create() puts the node at the root of the scene being built by a scene loader, else of the active scene.
//  - ActiveInHierarchy is ActiveSelf of the node and of every ancestor; activation changes run Awake/OnEnable or
//    OnDisable on the components concerned, at once.
//  - Children keep their order; Find("a/b") walks names below this node (first match per step).
//  - A node is owned by its parent (or its scene); Engine::Destroy removes it with its whole subtree.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace cp::engine {

class Scene;

class Scenode final : public Object {
 public:
  // Use Create; the constructor is public only for make_shared.
  explicit Scenode(std::string name);
  static Scenode* Create(std::string name);
  static Scenode* Create(std::string name, Scenode* parent);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool on);

  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  // "Untagged" until set; scenes tag a few well-known objects ("MainCamera").
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  Scenode* Parent() const { return parent_; }
  // Null makes the node a root of its scene. Refuses (returns false) a parent inside its own subtree. The local
  // position, rotation and scale stay as they were.
  bool SetParent(Scenode* parent);
  // As above; with `worldPositionStays` the local values change so that the world position, rotation and scale
  // stay (scale as far as the parents are not rotated).
  bool SetParent(Scenode* parent, bool worldPositionStays);
  // A copy of `original` and its subtree (names, active flags, layers, local values and every component that can
  // be copied, see Component::CloneForInstantiate) under `parent`. The copy's components wake as one tree, after
  // the whole copy exists. Null when `original` is missing.
  static Scenode* Instantiate(const Scenode* original, Scenode* parent, bool worldPositionStays = false);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  // Null when out of range.
  Scenode* GetChild(int index) const;
  int SiblingIndex() const;
  // Path of child names separated by '/'; null when a step has no match. An empty path is this node.
  Scenode* Find(std::string_view path) const;
  Scene* GetScene() const { return scene_; }

  Vector3 LocalPosition() const { return localPosition_; }
  // Also the anchored position of the node's RectTransform, which follows its local position.
  void SetLocalPosition(Vector3 p);
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 deg) { localRotation_ = Quaternion::Euler(deg); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }
  Matrix4x4 LocalToWorld() const;
  Vector3 Position() const { return LocalToWorld().MultiplyPoint({}); }
  // Moves the node so that its world position becomes `world`.
  void SetPosition(Vector3 world);
  Quaternion Rotation() const;
  // The product of the local scales up to the root (exact while no parent is rotated).
  Vector3 LossyScale() const;
  // A local point of this node in world space, and a world point in this node's local space.
  Vector3 TransformPoint(Vector3 local) const { return LocalToWorld().MultiplyPoint(local); }
  Vector3 InverseTransformPoint(Vector3 world) const;

  // Adds a component (see Component for when Awake runs). Returns null if the node is destroyed, or if the
  // component is destroyed at once by its own Awake or OnEnable.
  // Its type name is T::kTypeName when T has one, else the registered or C++ name.
  template <class T>
  T* AddComponent() {
    auto c = std::make_shared<T>();
    if constexpr (requires { T::kTypeName; }) static_cast<Component&>(*c).typeName_ = T::kTypeName;
    return static_cast<T*>(Attach(std::move(c), typeid(T)));
  }
  // By registered type name; null (and an engine error) for an unknown name.
  Component* AddComponent(std::string_view typeName);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  Component* GetComponent(std::string_view typeName) const;
  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }
  const std::vector<std::shared_ptr<Scenode>>& Children() const { return children_; }

 private:
  friend class Engine;
  friend class RectTransform;
  void SyncRect();
  void TakeWorldValues(Vector3 pos, Quaternion rot, Vector3 scale);
  void CopyNodeValues(const Scenode& from);
  Component* AddCopiedComponent(std::shared_ptr<Component> copy, const Component& from);
  static void CopyTree(const Scenode* from, Scenode* to, InstantiateMap& map, std::vector<Component*>& copies);
  Component* Attach(std::shared_ptr<Component> c, std::type_index type);

  std::string name_;
  bool activeSelf_ = true;
  int layer_ = 0;
  std::string tag_ = "Untagged";
  Scenode* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::shared_ptr<Scenode>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
};

// A loaded scene: its name and root nodes. The persistent scene holds the objects kept across loads.
class Scene {
 public:
  Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
  const std::string& Name() const { return name_; }
  int Handle() const { return handle_; }
  const std::vector<std::shared_ptr<Scenode>>& Roots() const { return roots_; }

 private:
  friend class Engine;
  friend class Scenode;
  std::string name_;
  int handle_;
  std::vector<std::shared_ptr<Scenode>> roots_;
};

}  // namespace cp::engine
