/*
 * Builds two scroll views side by side, a grid and a list of mixed templates, and attaches the
 * script component that goes with them. BuildListDemo puts them together from the helpers:
 * ScrollView makes the panel and hands back its content and a clip material, and CellTemplate must
 * be given that same material for its cells to be cut at the view's edge. The root stays inactive
 * until the end, so its components wake with the tree and their settings complete.
 */
#include "app/ListDemo.h"

#include <memory>
#include <string>

#include "core/host/JsBehaviour.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Material.h"
#include "platform/ui/Rasteriser.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ui/List/GridAndLoop.h"
#include "ui/List/MultiplyItemLoopList.h"

namespace cp::app {

namespace {

using engine::Color;
using engine::RectTransform;
using engine::Vector2;

// Keeps a view's cells clipped to the view: the material they share clips to the view's world rectangle.
class ViewClip : public engine::Component {
public:
    // Each view gets a material of its own, made new from the default's shader, so the keyword and
    // the rectangle touch neither the default material nor the other view.
    std::shared_ptr<ui::Material> material = [] {
        auto m = std::make_shared<ui::Material>(ui::Material::defaultUI()->shader);
        m->EnableKeyword(ui::Rasteriser::kClipKeyword);
        return m;
    }();
    // Set again on each late update, so the rectangle follows the view when it moves or the canvas
    // is rescaled. Two opposite corners, 0 and 2, are enough to describe it.
    void LateUpdate() override {
        auto* rect = Node()->GetComponent<RectTransform>();
        if (!rect) return;
        engine::Vector3 c[4];
        rect->GetWorldCorners(c);
        material->SetVector(ui::Rasteriser::kClipVector, {c[0].x, c[0].y, c[2].x, c[2].y});
    }
};

// `size` is added to the span between the anchors: with equal anchors it is the size itself, with
// anchors 0 and 1 it is the difference from the parent's size. A null parent makes a root node.
RectTransform* Rect(RectTransform* parent, const std::string& name, Vector2 size, Vector2 anchorMin = {0.5f, 0.5f},
                    Vector2 anchorMax = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f}) {
    auto* node = parent ? engine::Scenode::Create(name, parent->Node()) : engine::Scenode::Create(name);
    auto* rt = node->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0, 0});
    return rt;
}

// A 400 x 600 vertical scroll view at `x` in the root, on a dark panel; returns its content, anchored at the
// view's top-left, and the material that clips to the view.
RectTransform* ScrollView(RectTransform* root, const std::string& name, float x, std::shared_ptr<ui::Material>& clip) {
    auto* view = Rect(root, name, {400, 600});
    view->SetAnchoredPosition({x, 0});
    view->Node()->AddComponent<ui::Image>()->color(Color{0.05f, 0.06f, 0.09f, 0.92f});
    clip = view->Node()->AddComponent<ViewClip>()->material;
    auto* scroll = view->Node()->AddComponent<ui::ScrollRect>();
    auto* viewport = Rect(view, "Viewport", {0, 0}, {0, 0}, {1, 1}, {0, 1});
    auto* content = Rect(viewport, "Content", {400, 600}, {0, 1}, {0, 1}, {0, 1});
    scroll->content = content;
    scroll->viewport = viewport;
    scroll->horizontal = false;
    scroll->vertical = true;
    return content;
}

// A cell template: a coloured panel inset by 3 pixels and a centred "Label" text the game fills.
RectTransform* CellTemplate(RectTransform* content, const std::string& name, Vector2 size, Color color,
                            const std::shared_ptr<ui::Material>& clip) {
    auto* cell = Rect(content, name, size, {0, 1}, {0, 1});
    // -6 across both sides leaves 3 pixels on each: a 400 x 100 cell gets a 394 x 94 panel. The
    // label's -12 leaves 6.
    auto* back = Rect(cell, "Back", {-6, -6}, {0, 0}, {1, 1});
    auto* image = back->Node()->AddComponent<ui::Image>();
    image->color(color);
    image->material(clip);
    auto* label = Rect(cell, "Label", {-12, -12}, {0, 0}, {1, 1});
    auto* text = label->Node()->AddComponent<ui::Text>();
    // The header, 60 high, gets 24; the grid cell and the card, both 100 high, get 28.
    text->SetFontSize(size.y < 80 ? 24 : 28);
    text->SetAlignment(ui::TextAnchor::MiddleCenter);
    text->color(Color{1, 1, 1, 1});
    text->material(clip);
    return cell;
}

}  // namespace

void BuildListDemo() {
    using VozIrarozari::List::GridAndLoop;
    using VozIrarozari::List::MultiplyItemLoopList;
    engine::ComponentTypes::Register<GridAndLoop>("VozIrarozari.List.GridAndLoop");
    engine::ComponentTypes::Register<MultiplyItemLoopList>("VozIrarozari.List.MultiplyItemLoopList");
    auto* root = Rect(nullptr, "ListDemo", {1000, 700});
    root->Node()->SetActive(false);
    // Its own canvas over the main screen's, scaled alike.
    root->Node()->AddComponent<ui::Canvas>();
    auto* scaler = root->Node()->AddComponent<ui::CanvasScaler>();
    scaler->uiScaleMode = ui::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};

    std::shared_ptr<ui::Material> gridClip, listClip;
    auto* gridContent = ScrollView(root, "GridView", -250, gridClip);
    // The cell hangs from the content's top-left corner by its own centre, so half its size, (200,
    // -50), puts it flush into that corner.
    CellTemplate(gridContent, "Cell", {400, 100}, Color{0.16f, 0.36f, 0.62f, 1}, gridClip)
        ->SetAnchoredPosition({200, -50});
    gridContent->Node()->AddComponent<GridAndLoop>();

    auto* listContent = ScrollView(root, "ListView", 250, listClip);
    auto* header = CellTemplate(listContent, "Header", {400, 60}, Color{0.62f, 0.42f, 0.12f, 1}, listClip);
    auto* card = CellTemplate(listContent, "Card", {200, 100}, Color{0.20f, 0.50f, 0.30f, 1}, listClip);
    // The templates are children of the content and would show there themselves if left active.
    header->Node()->SetActive(false);
    card->Node()->SetActive(false);
    auto* list = listContent->Node()->AddComponent<MultiplyItemLoopList>();
    list->m_arrangeType = GridAndLoop::ListArrangeType::Vertical;
    list->SetItemGoList(std::make_shared<MultiplyItemLoopList::TemplateList>(MultiplyItemLoopList::TemplateList{header, card}));

    // Both names have to be set before the root is switched on below, because that is when the
    // component wakes.
    auto* behaviour = root->Node()->AddComponent<VozIrarozari::JsBehaviour>();
    behaviour->ModuleName = "app/ListDemo";
    behaviour->ExportName = "ListDemo";
    root->Node()->SetActive(true);
}

}  // namespace cp::app
