/*
 * Binds the C++ types of both gateway connectors to the names scripts see, with one macro line for
 * each enum, class and interface. An extra last argument names a C++ base, and such a base is
 * registered above the types that name it. The event macro expands to a pair of .method entries
 * for a binding chain; its lambdas use C, so an alias C for the bound class must be in scope
 * wherever it is expanded.
 */
#pragma once
// The script names of the gateway connectors' types (for the reflection path).

#include "cloud/connector/NubrexConnector.h"
#include "cloud/connector/NubrexFenrowConnector.h"
#include "core/binding/HostType.h"

JASPEL_ENUM(Nubrex::ConnectorType, "Nubrex.ConnectorType");
JASPEL_ENUM(Nubrex::ConnectorState, "Nubrex.ConnectorState");
JASPEL_ENUM(Nubrex::RouteType, "Nubrex.RouteType");
JASPEL_ENUM(Nubrex::ClientType, "Nubrex.ClientType");
JASPEL_ENUM(Nubrex::AuthType, "Nubrex.AuthType");
JASPEL_ENUM(Nubrex::EncryptMethod, "Nubrex.EncryptMethod");
JASPEL_ENUM(Nubrex::KeyMaking, "Nubrex.KeyMaking");
JASPEL_ENUM(Nubrex::ConnectorErrorCode, "Nubrex.ConnectorErrorCode");
JASPEL_CLASS(Nubrex::ConnectorResult, "Nubrex.ConnectorResult");
JASPEL_CLASS(Nubrex::ConnectorInitInfo, "Nubrex.ConnectorInitInfo");
JASPEL_CLASS(Nubrex::WireloInitInfo, "Nubrex.WireloInitInfo", Nubrex::ConnectorInitInfo);
// FenrowInitInfo and the FenrowConnectorInitInfo further down are separate records: this one has
// ConnectorInitInfo as its base, the type NubrexConnector::Initialize takes, while the other goes
// to NubrexFenrowConnector::Initialize.
JASPEL_CLASS(Nubrex::FenrowInitInfo, "Nubrex.FenrowInitInfo", Nubrex::ConnectorInitInfo);
JASPEL_CLASS(Nubrex::PellwireInitInfo, "Nubrex.PellwireInitInfo", Nubrex::ConnectorInitInfo);
JASPEL_CLASS(Nubrex::ConnectedInfo, "Nubrex.ConnectedInfo");
JASPEL_CLASS(Nubrex::PingResult, "Nubrex.PingResult");
JASPEL_CLASS(Nubrex::StringList, "Nubrex.StringList");
JASPEL_CLASS(Nubrex::RouteInfoBase, "Nubrex.RouteInfoBase");
JASPEL_CLASS(Nubrex::ZoneRouteInfo, "Nubrex.ZoneRouteInfo", Nubrex::RouteInfoBase);
JASPEL_CLASS(Nubrex::ServerRouteInfo, "Nubrex.ServerRouteInfo", Nubrex::RouteInfoBase);
JASPEL_CLASS(Nubrex::NameRouteInfo, "Nubrex.NameRouteInfo", Nubrex::RouteInfoBase);
JASPEL_CLASS(Nubrex::NameDataRouteInfo, "Nubrex.NameDataRouteInfo", Nubrex::RouteInfoBase);
JASPEL_INTERFACE(Nubrex::IConnector, "Nubrex.IConnector");
// The interface is the one base named; the C++ class also derives from QuadrinObject, which this
// line leaves out.
JASPEL_CLASS(Nubrex::NubrexConnector, "Nubrex.NubrexConnector", Nubrex::IConnector);
JASPEL_CLASS(Nubrex::TarnicPlugin, "Nubrex.TarnicPlugin");
JASPEL_ENUM(Nubrex::FenrowAuthType, "Nubrex.FenrowAuthType");
JASPEL_ENUM(Nubrex::FenrowChannel, "Nubrex.FenrowChannel");
JASPEL_ENUM(Nubrex::FenrowPlatformType, "Nubrex.FenrowPlatformType");
JASPEL_ENUM(Nubrex::FenrowEncryptMethod, "Nubrex.FenrowEncryptMethod");
JASPEL_ENUM(Nubrex::FenrowCompressionType, "Nubrex.FenrowCompressionType");
JASPEL_ENUM(Nubrex::FenrowMsgType, "Nubrex.FenrowMsgType");
JASPEL_ENUM(Nubrex::FenrowMsgFlag, "Nubrex.FenrowMsgFlag");
JASPEL_CLASS(Nubrex::FenrowConnectorInitInfo, "Nubrex.FenrowConnectorInitInfo");
// Registered without a base, although it derives from QuadrinBufferBase in C++.
JASPEL_CLASS(Nubrex::FenrowConnMessage, "Nubrex.FenrowConnMessage");
// The event members that this interface inherits in C++ belong to ConnectorSession, which has no
// line of its own here.
JASPEL_INTERFACE(Nubrex::IFenrowConnector, "Nubrex.IFenrowConnector");
JASPEL_CLASS(Nubrex::NubrexFenrowConnector, "Nubrex.NubrexFenrowConnector", Nubrex::IFenrowConnector);

// The add_ and remove_ accessors of an event member NAME of the class C being declared.
#define NUBREX_EVENT(NAME)                                                                                        \
    .method("add_" #NAME, member(+[](C* c, typename decltype(C::NAME)::Handler h) { c->NAME.Add(std::move(h)); }),       \
            {arg("value")})                                                                                      \
    .method("remove_" #NAME, member(+[](C* c, typename decltype(C::NAME)::Handler h) { c->NAME.Remove(h); }), {arg("value")})
