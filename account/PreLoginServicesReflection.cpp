// The location service and the installed-app checks as scripts reach them by name.
#include "account/PreLoginServices.h"
#include "core/binding/Binder.h"

using namespace Jaspel::bind;

// Scripts get three static methods and cannot create an instance. OnLocationRet and the stored
// callback are not bound, so scripts see results only through QueryLocation.
JASPEL_REFLECT(VozIrarozari::LocationService) {
  using M = VozIrarozari::LocationService;
  return Class<M>()
      .noConstructor()
      .method("Init", &M::Init)
      .method("QueryLocation", &M::QueryLocation, {arg("callback")})
      .method("IsLocationAuthorized", &M::IsLocationAuthorized);
}

// With static methods only, there is nothing to construct.
JASPEL_REFLECT(NubrexCommon) {
  using M = NubrexCommon;
  return Class<M>()
      .noConstructor()
      .method("IsKRInstalled", &M::IsKRInstalled)
      .method("IsZunoInstalled", &M::IsZunoInstalled)
      .method("GetChannelID", &M::GetChannelID);
}
