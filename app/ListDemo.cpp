#include "app/ListDemo.h"

#include <memory>
#include <string>

#include "core/host/JsBehaviour.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/ScrollRect.h"
#include "ui/List/GridAndLoop.h"
#include "ui/List/MultiplyItemLoopList.h"

namespace cp::app {

namespace {

using engine::RectTransform;
using engine::Vector2;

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

// A 400 x 600 vertical scroll view at `x` in the root; returns its content, anchored at the view's top-left.
RectTransform* ScrollView(RectTransform* root, const std::string& name, float x) {
    auto* view = Rect(root, name, {400, 600});
    view->SetAnchoredPosition({x, 0});
    auto* scroll = view->Node()->AddComponent<ui::ScrollRect>();
    auto* viewport = Rect(view, "Viewport", {0, 0}, {0, 0}, {1, 1}, {0, 1});
    auto* content = Rect(viewport, "Content", {400, 600}, {0, 1}, {0, 1}, {0, 1});
    scroll->content = content;
    scroll->viewport = viewport;
    scroll->horizontal = false;
    scroll->vertical = true;
    return content;
}

}  // namespace

void BuildListDemo() {
    using VozIrarozari::List::GridAndLoop;
    using VozIrarozari::List::MultiplyItemLoopList;
    engine::ComponentTypes::Register<GridAndLoop>("VozIrarozari.List.GridAndLoop");
    engine::ComponentTypes::Register<MultiplyItemLoopList>("VozIrarozari.List.MultiplyItemLoopList");
    auto* root = Rect(nullptr, "ListDemo", {1000, 700});
    root->Node()->SetActive(false);

    auto* gridContent = ScrollView(root, "GridView", -250);
    Rect(gridContent, "Cell", {100, 100}, {0, 1}, {0, 1})->SetAnchoredPosition({50, -50});
    gridContent->Node()->AddComponent<GridAndLoop>();

    auto* listContent = ScrollView(root, "ListView", 250);
    auto* header = Rect(listContent, "Header", {400, 60}, {0, 1}, {0, 1});
    auto* card = Rect(listContent, "Card", {200, 100}, {0, 1}, {0, 1});
    header->Node()->SetActive(false);
    card->Node()->SetActive(false);
    auto* list = listContent->Node()->AddComponent<MultiplyItemLoopList>();
    list->m_arrangeType = GridAndLoop::ListArrangeType::Vertical;
    list->SetItemGoList(std::make_shared<MultiplyItemLoopList::TemplateList>(MultiplyItemLoopList::TemplateList{header, card}));

    auto* behaviour = root->Node()->AddComponent<VozIrarozari::JsBehaviour>();
    behaviour->ModuleName = "app/ListDemo";
    behaviour->ExportName = "ListDemo";
    root->Node()->SetActive(true);
}

}  // namespace cp::app
