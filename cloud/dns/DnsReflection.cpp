// Name resolution as scripts reach it through the reflection path.
#include <memory>

#include "cloud/connector/ConnectorTypes.h"
#include "cloud/dns/NubrexDNS.h"
#include "core/binding/Binder.h"

// Fully qualified: the unit compiled before this one (cp_unity_together) brings the class Nubrex::Nubrex into scope.
JASPEL_CLASS(::Nubrex::NubrexDNSResult, "Nubrex.NubrexDNSResult");
// The text after each type is the name it is registered under, kept apart from the C++ name, so
// renaming the class leaves that text as it is.
JASPEL_CLASS(::Nubrex::NubrexDNSProto, "Nubrex.NubrexDNSProto");
JASPEL_CLASS(::Nubrex::NubrexDNSIPVersion, "Nubrex.NubrexDNSIPVersion");
JASPEL_CLASS(::Nubrex::NubrexDNS, "Nubrex.NubrexDNS");
// The registered name has one more level than the C++ one: the class sits directly in Nubrex,
// while the text puts it under Nubrex.HttpDns.
JASPEL_CLASS(::Nubrex::HttpDns, "Nubrex.HttpDns.HttpDns");
JASPEL_INTERFACE(::Nubrex::IHttpDnsService, "Nubrex.HttpDns.IHttpDnsService");
JASPEL_CLASS(::Nubrex::HttpDnsService, "Nubrex.HttpDns.HttpDnsService", ::Nubrex::IHttpDnsService);

using namespace Jaspel::bind;
using namespace Nubrex;

JASPEL_REFLECT(NubrexDNSResult) {
    using R = NubrexDNSResult;
    return Class<R>()
        .ctor<>()
        .field("Sequence", &R::Sequence)
        .field("Retcode", &R::Retcode)
        .field("IPNum", &R::IPNum)
        .field("Domain", &R::Domain)
        .field("IPList", &R::IPList);
}
JASPEL_REFLECT(NubrexDNSProto) {
    return Class<NubrexDNSProto>().noConstructor().constant("TCP", NubrexDNSProto::TCP).constant("UDP", NubrexDNSProto::UDP);
}
JASPEL_REFLECT(NubrexDNSIPVersion) {
    using V = NubrexDNSIPVersion;
    return Class<V>().noConstructor().constant("UNSPEC", V::UNSPEC).constant("V4", V::V4).constant("V6", V::V6);
}
// Instance returns a reference, so the lambda takes its address to give a pointer; the object
// stays owned by the static inside Instance. The unary plus turns the lambda into a plain function
// pointer.
JASPEL_REFLECT(NubrexDNS) {
    using C = NubrexDNS;
    return Class<C>()
        .noConstructor()
        .property("Instance", +[] { return &C::Instance(); })
        .method("LocalDNS", &C::LocalDNS, {arg("proto"), arg("version"), arg("domain")})
        NUBREX_EVENT(OnLocalDNSEvent);
}
// MainThread and the private Lookup are left out; both address calls end in Lookup.
JASPEL_REFLECT(HttpDns) {
    return Class<HttpDns>()
        .noConstructor()
        .method("Init", &HttpDns::Init, {arg("appId"), arg("debug"), arg("timeout")})
        .method("SetOpenId", &HttpDns::SetOpenId, {arg("openId")})
        .method("GetAddrByName", &HttpDns::GetAddrByName, {arg("domain")})
        .method("GetAddrByNameInChannel", &HttpDns::GetAddrByNameInChannel, {arg("domain"), arg("netChannel")});
}
// The methods are bound on the interface because HttpDnsService overrides them as private, so
// their addresses can't be taken here through that class.
JASPEL_REFLECT(IHttpDnsService) {
    using S = IHttpDnsService;
    return Class<S>()
        .noConstructor()
        .method("Init", &S::Init, {arg("appId"), arg("debug"), arg("timeout")})
        .method("SetOpenId", &S::SetOpenId, {arg("openId")})
        .method("GetAddrByName", &S::GetAddrByName, {arg("domain")})
        .method("GetAddrByNameInChannel", &S::GetAddrByNameInChannel, {arg("domain"), arg("netChannel")});
}
// Just the constructor: the callable methods are those of IHttpDnsService, named as its base in
// the registration above.
JASPEL_REFLECT(HttpDnsService) { return Class<HttpDnsService>().ctor<>(); }
