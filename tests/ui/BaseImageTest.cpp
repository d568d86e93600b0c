/*
 * Checks that assigning a sprite raises the layout dirty count once per change of pointer, while
 * assigning the same pointer again adds nothing.
 */
#include <gtest/gtest.h>

#include "ui/BaseImage.h"

namespace VozIrarozari {
namespace {

TEST(BaseImage, NewSpriteMarksTheElementDirtyTheSameOneDoesNot) {
    BaseImage image;
    auto a = std::make_shared<cp::ui::Sprite>();
    image.sprite(a);
    image.sprite(a);
    EXPECT_EQ(image.sprite(), a);
    EXPECT_EQ(image.LayoutDirtyCount(), 1);
    EXPECT_EQ(image.VerticesDirtyCount(), 1);
    image.sprite(std::make_shared<cp::ui::Sprite>(*a));  // equal content, another sprite
    image.sprite(nullptr);
    // One for a, one for the copy, one for null.
    EXPECT_EQ(image.LayoutDirtyCount(), 3);
    EXPECT_FALSE(image.sprite());
}

}  // namespace
}  // namespace VozIrarozari
