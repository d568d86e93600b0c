/*
 * Ties the engine's and UI's C++ types to the dotted names scripts use, in three forms: classes
 * with an optional base, structs copied by value, and one enum. Each base named here is itself
 * registered on an earlier line, so a new class belongs below its base.
 */
#pragma once
// Script names and bases of the engine's types that scripts reach.
#include "core/binding/HostType.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ScrollRect.h"

JASPEL_CLASS(cp::engine::Object, "cp.engine.Object");
JASPEL_CLASS(cp::engine::Component, "cp.engine.Component", cp::engine::Object);
JASPEL_CLASS(cp::engine::Scenode, "cp.engine.Scenode", cp::engine::Object);
JASPEL_CLASS(cp::engine::RectTransform, "cp.engine.RectTransform", cp::engine::Component);
// No base is given, so nothing here relates it to cp.engine.Object.
JASPEL_CLASS(cp::engine::Coroutine, "cp.engine.Coroutine");

// The engine's value types cross as copies of their bytes.
JASPEL_COPIED_STRUCT(cp::engine::Vector2, "cp.engine.Vector2");
// Copying bytes runs no copy constructor, so this form suits only plain data that owns nothing.
JASPEL_COPIED_STRUCT(cp::engine::Vector3, "cp.engine.Vector3");
JASPEL_COPIED_STRUCT(cp::engine::Vector4, "cp.engine.Vector4");
JASPEL_COPIED_STRUCT(cp::engine::Quaternion, "cp.engine.Quaternion");
JASPEL_COPIED_STRUCT(cp::engine::Color, "cp.engine.Color");
JASPEL_COPIED_STRUCT(cp::engine::Rect, "cp.engine.Rect");
JASPEL_COPIED_STRUCT(cp::engine::Bounds, "cp.engine.Bounds");
JASPEL_COPIED_STRUCT(cp::engine::Matrix4x4, "cp.engine.Matrix4x4");

JASPEL_ENUM(cp::ui::PointerButton, "cp.ui.PointerButton");
JASPEL_CLASS(cp::ui::Graphic, "cp.ui.Graphic", cp::engine::Component);
JASPEL_CLASS(cp::ui::MaskableGraphic, "cp.ui.MaskableGraphic", cp::ui::Graphic);
// The bases chain step by step: Image, MaskableGraphic, Graphic, Component, Object.
JASPEL_CLASS(cp::ui::Image, "cp.ui.Image", cp::ui::MaskableGraphic);
JASPEL_CLASS(cp::ui::PointerEventData, "cp.ui.PointerEventData");
JASPEL_CLASS(cp::ui::ScrollRect, "cp.ui.ScrollRect", cp::engine::Component);
JASPEL_CLASS(cp::ui::Dropdown, "cp.ui.Dropdown", cp::engine::Component);
JASPEL_CLASS(cp::engine::Camera, "cp.engine.Camera", cp::engine::Component);
