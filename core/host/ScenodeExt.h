#pragma once
// Helpers on scene objects. Here a scene object is its own hierarchy node, so the object and transform forms of
// each helper are one function; the rect form works on the RectTransform component. Every helper accepts an
// absent (null or destroyed) argument and then does nothing or returns null.
#include <string>

#include "core/binding/EngineTypes.h"
#include "platform/engine/Camera.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"

namespace Quenfor::Framework::Base {

using cp::engine::Camera;
using cp::engine::RectTransform;
using cp::engine::Scenode;

class ScenodeExt {
 public:
  // Makes `parent` the parent of `go` (null: the scene root), then resets its local position, scale and angles.
  static void AddToParent(Scenode* go, Scenode* parent);
  // The node at path `strChild` below `go`, else a new direct child named `strChild`.
  static Scenode* EnsureChild(Scenode* go, const std::string& strChild);
  // As above, for UI: a found node counts only if it has a RectTransform; a new child stretches over its parent.
  static RectTransform* EnsureChild(RectTransform* trans, const std::string& strChild);
  // Destroys every child (at the end of the frame), the last child first.
  static void DelAllChild(Scenode* trans);
  static void ResetLocal(Scenode* trans, bool locPos, bool locScale, bool locEuler);
  // With changeChild, the whole subtree (children first); otherwise the object alone.
  static void SetLayer(Scenode* go, int layer, bool changeChild);
  // Only the leaves of the hierarchy below (or the object itself when it has no children).
  static void SetChildLayer(Scenode* go, int layer);
  static Scenode* FindChildTrans(Scenode* go, const std::string& path);
  static Scenode* FindChild(Scenode* go, const std::string& path);
  static Scenode* FindFirstChildWithName(Scenode* go, const std::string& childName);
  static Scenode* FindFirstChildWithPartName(Scenode* go, const std::string& childName);
  static Scenode* FindFirstChildTransWithPartName(Scenode* go, const std::string& childName);
  // Whether nothing else of the UI covers the centre of `go` on screen (true when there is no event system).
  // A null camera means a screen-space overlay: world x and y are screen pixels. An absent `go` gives false.
  static bool IsTopInScreen(Scenode* go, Camera* UICamera);
};

}  // namespace Quenfor::Framework::Base

JASPEL_CLASS(Quenfor::Framework::Base::ScenodeExt, "Quenfor.Framework.Base.ScenodeExt");
