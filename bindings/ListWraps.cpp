// The recycling-list records and the custom image, as far as they exist.
#include "core/binding/Binder.h"
#include "ui/BaseImage.h"
#include "ui/List/ListTypes.h"

using namespace Jaspel::bind;
using namespace VozIrarozari;
using namespace VozIrarozari::List;

JASPEL_WRAP(VozIrarozari_List_ListAnimCfg_Wrap, ListAnimCfg) {
    return Class<ListAnimCfg>()
        .method("Default", &ListAnimCfg::Default)
        .constant("LinkageAnimDurationDefault", ListAnimCfg::LinkageAnimDurationDefault)
        .constant("LinkageAnimDelayedDefault", ListAnimCfg::LinkageAnimDelayedDefault)
        .field("itemLinkageAnimDuration", &ListAnimCfg::itemLinkageAnimDuration)
        .field("itemLinkageAnimDelayed", &ListAnimCfg::itemLinkageAnimDelayed);
}

JASPEL_WRAP(VozIrarozari_List_DirtyData_Wrap, DirtyData) {
    return Class<DirtyData>()
        .field("oldIndex", &DirtyData::oldIndex)
        .field("newIndex", &DirtyData::newIndex)
        .field("dirtyType", &DirtyData::dirtyType);
}

JASPEL_WRAP(VozIrarozari_List_GridLoopItem_Wrap, GridLoopItem) { return Class<GridLoopItem>().ctor<>(); }

JASPEL_WRAP(VozIrarozari_BaseImage_Wrap, BaseImage) {
    return Class<BaseImage>().ctor<>().property(
        "sprite", static_cast<const std::shared_ptr<cp::ui::Sprite>& (BaseImage::*)() const>(&BaseImage::sprite),
        static_cast<void (BaseImage::*)(std::shared_ptr<cp::ui::Sprite>)>(&BaseImage::sprite));
}
