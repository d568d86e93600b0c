// The UI helper library and the punctuation line breaker, and the text element that scripts hand them.
#include <memory>

#include "core/binding/Binder.h"
#include "platform/ui/Canvas.h"
#include "ui/PanzoExtend.h"
#include "ui/StringPunctuationFormatting.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari;
using P = PanzoExtend;
using Url = P::Url;

namespace {
// Moves a task returned by value onto the heap, so the script side and any other holder can share
// one task that outlives the call. The wrappers for HttpGet and SetGray pass their results through
// here, since a plain function pointer would hand back the task by value.
std::shared_ptr<Task> Share(Task t) { return std::make_shared<Task>(std::move(t)); }
}  // namespace

// The helpers are called without an object, which is why the class has no constructor for scripts.
// MaxCacheTextureCount is one static variable, so its property is a pair of lambdas that read and
// assign that shared value: a number set by a script is the number C++ code reads as well.
JASPEL_WRAP(VozIrarozari_PanzoExtend_Wrap, PanzoExtend) {
  // Argument count alone cannot pick an HttpGet: a call with two arguments fits image and url in
  // the first two forms and url and callback in the third, so the argument types have to decide.
  // SetPullToRefreshCallback is bound twice, and its one-argument lambda passes only go, leaving
  // C++ to settle the missing callback.
  return Class<P>()
      .noConstructor()
      .method("SetTextWithEllipisi", &P::SetTextWithEllipisi, {arg("textComponent"), arg("str")})
      .method("ForceRebuildLayoutImmediate", &P::ForceRebuildLayoutImmediate, {arg("transform")})
      .method("GridLayoutGroupSetRowCount", &P::GridLayoutGroupSetRowCount, {arg("transform"), arg("row")})
      .method("GridLayoutGroupSetColumnCount", &P::GridLayoutGroupSetColumnCount, {arg("transform"), arg("column")})
      .method("SetTextColor", &P::SetTextColor, {arg("text"), arg("color")})
      .method("SetImageColor", &P::SetImageColor, {arg("img"), arg("color")})
      .method("GetColor", &P::GetColor, {arg("color")})
      .method("SetTextContent4StyledText", &P::SetTextContent4StyledText, {arg("transform"), arg("context")})
      .method("SetTextContentAndSetInfo4StyledText", &P::SetTextContentAndSetInfo4StyledText,
              {arg("transform"), arg("context"), opt("material", nullptr), opt("fontsize", 0)})
      .method("SetHorLayoutWidth", &P::SetHorLayoutWidth, {arg("transform"), arg("width")})
      .method("SetImageGrandientContent", &P::SetImageGrandientContent,
              {arg("transform"), arg("color1"), arg("color2"), arg("angle")})
      .method("SetInputsCallback", &P::SetInputsCallback,
              {arg("transform"), opt("confirmAction", nullptr), opt("completeAction", nullptr)})
      .method("SetClipMask", &P::SetClipMask, {arg("mask"), arg("mat")})
      .method("GetTextContent4StyledText", &P::GetTextContent4StyledText, {arg("transform")})
      // Arity groups hold their candidates in this order: custom image, image element, address.
      .method("HttpGet",
              +[](BaseImage* image, const Url& url, P::Callback cb) {
                // The lambda's exact parameter types select one C++ overload, and the unary plus
                // turns it into an ordinary function pointer. The callback is a by-value
                // parameter, so it can be moved on instead of copied; when the script leaves it
                // out, it is built from nullptr.
                return Share(P::HttpGet(image, url, std::move(cb)));
              },
              {arg("image"), arg("url"), opt("callback", nullptr)})
      .method("HttpGet",
              +[](cp::ui::Image* image, const Url& url, P::Callback cb) {
                // Differs from the candidate above only in the static type of image, which makes
                // the compiler choose another overload of the helper. Both image forms take a
                // P::Callback, whereas the form without an image takes a P::Callback3.
                return Share(P::HttpGet(image, url, std::move(cb)));
              },
              {arg("image"), arg("url"), opt("callback", nullptr)})
      .method("HttpGet", +[](const Url& url, P::Callback3 cb) { return Share(P::HttpGet(url, std::move(cb))); },
              {arg("url"), opt("callback", nullptr)})
      .method("DeleteHttpGetTempImage", &P::DeleteHttpGetTempImage, {arg("url")})
      .method("GetTempImageFullName", &P::GetTempImageFullName, {arg("url")})
      .method("GetDeviceResolution", &P::GetDeviceResolution)
      .method("SaveShareCodeRenderTextureImage", &P::SaveShareCodeRenderTextureImage,
              {arg("rt"), opt("callback", nullptr)})
      .method("SetGray", +[](cp::ui::Graphic* graphic, bool isGray) { return Share(P::SetGray(graphic, isGray)); },
              {arg("graphic"), arg("isGray")})
      .method("SetPullToRefreshCallback", +[](cp::engine::Scenode* go) { P::SetPullToRefreshCallback(go); },
              {arg("go")})
      .method("SetPullToRefreshCallback", &P::SetPullToRefreshCallback, {arg("go"), arg("callback")})
      .method("SetUIPullToRefreshControlComponentStatus", &P::SetUIPullToRefreshControlComponentStatus,
              {arg("go"), arg("isEnabled")})
      .method("ClickOnInputsComponent", &P::ClickOnInputsComponent, {arg("go")})
      .method("SetButtonInteractable", &P::SetButtonInteractable, {arg("button"), arg("interactable")})
      .method("RectTransformToScreenSpace", &P::RectTransformToScreenSpace, {arg("transform")})
      .method("PixelAdjustRect", &P::PixelAdjustRect, {arg("rectTrans"), arg("canvas")})
      .method("ClearCacheTexture", &P::ClearCacheTexture, {opt("unloadUnused", true)})
      .property(
          "MaxCacheTextureCount", +[] { return P::MaxCacheTextureCount; },
          +[](std::int32_t v) { P::MaxCacheTextureCount = v; });
}

// Neither function needs an object, so scripts call both on the class and pass the text component
// as the argument.
JASPEL_WRAP(VozIrarozari_StringPunctuationFormatting_Wrap, StringPunctuationFormatting) {
  using S = StringPunctuationFormatting;
  // PunctuationFormat is bound again in the text element's wrapper below, so a change to its
  // parameters has to be made in both places. DoPunctuationFormat is bound only here.
  return Class<S>()
      .noConstructor()
      .method("DoPunctuationFormat", &S::DoPunctuationFormat, {arg("TextComponent")})
      .method("PunctuationFormat", &S::PunctuationFormat, {arg("TextComponent")});
}

// Graphics turn gray as their own method too.
JASPEL_WRAP(cp_ui_Graphic_Wrap, cp::ui::Graphic) {
  using G = cp::ui::Graphic;
  // member makes the lambda's first parameter the receiver, so only isGray is listed as an
  // argument. graphic.SetGray(true) therefore runs P::SetGray(graphic, true) and returns a shared
  // task, like the two-argument form on the helper class.
  return Class<G>().noConstructor().method(
      "SetGray", member(+[](G* g, bool isGray) { return Share(P::SetGray(g, isGray)); }), {arg("isGray")});
}

// The text element, with the helpers that take it first as its own methods.
JASPEL_WRAP(cp_ui_Text_Wrap, cp::ui::Text) {
  using T = cp::ui::Text;
  // Url serves here as an optional string, not as an address. The text setter turns a missing
  // value into an empty string before SetText, while SetTextWithEllipisi passes the optional on
  // unchanged and leaves that case to the helper. PunctuationFormat lists no arguments because the
  // receiver is its only parameter.
  return Class<T>()
      .noConstructor()
      .method("SetTextWithEllipisi", member(+[](T* t, const Url& str) { P::SetTextWithEllipisi(t, str); }),
              {arg("str")})
      .method("PunctuationFormat", member(+[](T* t) { StringPunctuationFormatting::PunctuationFormat(t); }))
      .property("text", &T::GetText, member(+[](T* t, const Url& s) { t->SetText(s.value_or("")); }));
}
