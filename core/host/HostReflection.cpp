// Script host types that scripts reach through the reflection path: the launch record handed to the sub-game's
// script, and the enumerations that scripts look up by name.
#include "core/binding/Binder.h"
#include "core/binding/HostListMembers.h"
#include "core/host/JsBehaviour.h"
#include "core/host/LaunchParameter.h"
#include "core/host/ResourceManager.h"
#include "core/host/WebSocketEvents.h"

using namespace Jaspel::bind;
using namespace VozIrarozari;

// The component's list of named scene objects and the resource service's sub-game list, which scripts grow in
// place (declared here so every program has their members).
JASPEL_REFLECT(Obj2JSList) { return ListClass<Obj2JSList>(); }
JASPEL_REFLECT(ResourceManager::GameList) { return ListClass<ResourceManager::GameList>(); }

JASPEL_REFLECT(LaunchParameter) {
  using P = LaunchParameter;
  return Class<P>()
      .noConstructor()
      .field("OpenID", &P::OpenID)
      .field("NickName", &P::NickName)
      .field("Uin", &P::Uin)
      .field("ClientType", &P::ClientType)
      .field("AccountType", &P::AccountType)
      .field("Skey", &P::Skey)
      .field("EncKey", &P::EncKey)
      .field("SkeyString", &P::SkeyString)
      .field("WebSkey", &P::WebSkey)
      .field("AccessToken", &P::AccessToken)
      .field("HeadUrl", &P::HeadUrl)
      .field("IsMale", &P::IsMale)
      .field("DiamondNum", &P::DiamondNum)
      .field("Bean", &P::Bean)
      .field("GameId", &P::GameId)
      .field("PlexaID", &P::PlexaID)
      .field("bFakeLogin", &P::bFakeLogin);
}

// One enumeration value: a static constant of its class.
#define VALUE(NAME) .constant(#NAME, E::NAME)
JASPEL_REFLECT(Opcode) {
  using E = Opcode;
  return Class<E>() VALUE(Text) VALUE(Binary) VALUE(Close);
}
JASPEL_REFLECT(CloseStatusCode) {
  using E = CloseStatusCode;
  return Class<E>() VALUE(Normal) VALUE(Away) VALUE(ProtocolError) VALUE(UnsupportedData) VALUE(Undefined)
      VALUE(NoStatus) VALUE(Abnormal) VALUE(InvalidData) VALUE(PolicyViolation) VALUE(TooBig) VALUE(MandatoryExtension)
          VALUE(ServerError) VALUE(TlsHandshakeFailure) VALUE(Unknown);
}
JASPEL_REFLECT(ResourceManager::ImageType) {
  using E = ResourceManager::ImageType;
  return Class<E>() VALUE(Null) VALUE(Png) VALUE(Jpg) VALUE(Gif) VALUE(Bmp);
}
#undef VALUE
