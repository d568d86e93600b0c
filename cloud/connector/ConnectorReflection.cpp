// The gateway connectors as scripts reach them through the reflection path: the connector, its interface, its
// records and enumerations. Byte arrays cross as array buffers; by-reference arguments are written back.
#include <memory>

#include "cloud/connector/NubrexConnector.h"
#include "cloud/bridge/NubrexCommon.h"
#include "cloud/connector/ConnectorTypes.h"
#include "core/binding/Binder.h"

using namespace Jaspel::bind;
using namespace Nubrex;
using Jaspel::ArrayBuffer;

// Registers an enumerator under its own spelling, so renaming one in C++ also renames it for
// scripts. It needs a local alias E for the enum in the function that uses it, and it starts with
// a dot so that uses can be chained.
#define VALUE(NAME) .constant(#NAME, E::NAME)

JASPEL_REFLECT(ConnectorType) {
    using E = ConnectorType;
    return Class<E>() VALUE(Wirelo) VALUE(Pellwire) VALUE(Wirelo_GCP) VALUE(Wirelo_PRT) VALUE(Wirelo_RACE) VALUE(Pellwire_GCP) VALUE(Pellwire_PRT);
}
JASPEL_REFLECT(ConnectorState) {
    using E = ConnectorState;
    return Class<E>() VALUE(Running) VALUE(Reconnecting) VALUE(Reconnected) VALUE(StayInQueue) VALUE(Error);
}
JASPEL_REFLECT(RouteType) {
    using E = RouteType;
    return Class<E>() VALUE(None) VALUE(Zone) VALUE(Server) VALUE(LoginPosition) VALUE(Name) VALUE(NameData);
}
JASPEL_REFLECT(ClientType) {
    using E = ClientType;
    return Class<E>() VALUE(PC) VALUE(Android) VALUE(IOS) VALUE(Mac) VALUE(Win) VALUE(Switch) VALUE(PS) VALUE(Xbox) VALUE(Harmony);
}
JASPEL_REFLECT(AuthType) {
    using E = AuthType;
    return Class<E>() VALUE(None) VALUE(Pravikv5) VALUE(Tivane) VALUE(PravikPC) VALUE(PravikPCUID) VALUE(PravikV5UID) VALUE(Oversa) VALUE(Pravikv3);
}
JASPEL_REFLECT(EncryptMethod) {
    using E = EncryptMethod;
    // Marrek and Zuno are both registered with the value 2, so scripts can use either name, but
    // the number alone doesn't tell which was meant.
    return Class<E>() VALUE(None) VALUE(Tea) VALUE(Marrek) VALUE(Zuno) VALUE(Aes) VALUE(Aes2);
}
JASPEL_REFLECT(KeyMaking) {
    using E = KeyMaking;
    return Class<E>() VALUE(None) VALUE(Auth) VALUE(Server) VALUE(RawDH) VALUE(EncDH);
}
JASPEL_REFLECT(ConnectorErrorCode) {
    using E = ConnectorErrorCode;
    // A hand-kept list: a code added to the enum stays unknown to scripts by name until it is
    // added here.
    return Class<E>() VALUE(Success) VALUE(InnerError) VALUE(NetworkException) VALUE(Timeout) VALUE(InvalidArgument)
        VALUE(LengthError) VALUE(Unknown) VALUE(Empty) VALUE(NotInitialized) VALUE(NotSupported) VALUE(NotInstalled)
        VALUE(SystemError) VALUE(NoPermission) VALUE(InvalidGameId) VALUE(InvalidToken) VALUE(NoToken)
        VALUE(AccessTokenExpired) VALUE(RefreshTokenExpired) VALUE(PayTokenExpired) VALUE(LoginFailed)
        VALUE(UserCancel) VALUE(UserDenied) VALUE(Checking) VALUE(NeedRealNameAuth) VALUE(NoConnection)
        VALUE(ConnectFailed) VALUE(IsConnecting) VALUE(GcpError) VALUE(PeerCloseConnection) VALUE(PeerStopSession)
        VALUE(PkgNotCompleted) VALUE(SendError) VALUE(RecvError) VALUE(StayInQueue) VALUE(SvrIsFull)
        VALUE(TokenSvrError) VALUE(AuthFailed) VALUE(Overflow) VALUE(DNSError);
}
JASPEL_REFLECT(FenrowAuthType) {
    using E = FenrowAuthType;
    return Class<E>() VALUE(None) VALUE(Pravik) VALUE(Mirsk) VALUE(Tivane) VALUE(Oversa);
}
JASPEL_REFLECT(FenrowChannel) {
    using E = FenrowChannel;
    return Class<E>() VALUE(None) VALUE(Drovel) VALUE(Marrek) VALUE(Guest) VALUE(Facebook) VALUE(GameCenter)
        VALUE(GooglePlay) VALUE(Twitter) VALUE(Garena) VALUE(Line) VALUE(Apple) VALUE(Kwai) VALUE(Tivane);
}
JASPEL_REFLECT(FenrowPlatformType) {
    using E = FenrowPlatformType;
    return Class<E>() VALUE(InvaildPlatform) VALUE(Android) VALUE(IOS) VALUE(Web) VALUE(Linux) VALUE(Windows) VALUE(Switch);
}
JASPEL_REFLECT(FenrowEncryptMethod) {
    using E = FenrowEncryptMethod;
    return Class<E>() VALUE(Default) VALUE(None) VALUE(Aes);
}
JASPEL_REFLECT(FenrowCompressionType) {
    using E = FenrowCompressionType;
    return Class<E>() VALUE(Default) VALUE(Plain) VALUE(LZ4);
}
JASPEL_REFLECT(FenrowMsgType) {
    using E = FenrowMsgType;
    return Class<E>() VALUE(Client) VALUE(IRPCReq) VALUE(IRPCRsp);
}
JASPEL_REFLECT(FenrowMsgFlag) {
    using E = FenrowMsgFlag;
    return Class<E>() VALUE(UnReliable);
}
#undef VALUE

JASPEL_REFLECT(ConnectorResult) {
    using R = ConnectorResult;
    // The five constructors take zero to four arguments, so the argument count alone tells them
    // apart. Equals goes through a lambda because the C++ method takes a reference: a null
    // argument gives false instead of being dereferenced. Scripts get this field-by-field
    // comparison, not the looser operator==.
    return Class<R>()
        .ctor<>()
        .ctor<ConnectorErrorCode>({arg("errorCode")})
        .ctor<ConnectorErrorCode, std::string>({arg("errorCode"), arg("reason")})
        .ctor<ConnectorErrorCode, int32_t, std::string>({arg("errorCode"), arg("ext"), arg("reason")})
        .ctor<ConnectorErrorCode, int32_t, int32_t, std::string>({arg("errorCode"), arg("ext"), arg("ext2"), arg("reason")})
        .field("ErrorCode", &R::ErrorCode)
        .field("Reason", &R::Reason)
        .field("Extend", &R::Extend)
        .field("Extend2", &R::Extend2)
        .field("Extend3", &R::Extend3)
        .method("Reset", &R::Reset, {arg("error"), arg("reason")})
        .method("Success", &R::Success)
        .method("IsSuccess", &R::IsSuccess)
        .method("Equals", member(+[](R* r, std::shared_ptr<R> o) { return o && r->Equals(*o); }), {arg("obj")})
        .method("GetHashCode", &R::GetHashCode)
        .method("ToString", &R::ToString);
}

JASPEL_REFLECT(ConnectorInitInfo) {
    using I = ConnectorInitInfo;
    return Class<I>()
        .ctor<>()
        .field("MaxBufferSize", &I::MaxBufferSize)
        .field("MaxSendMessageSize", &I::MaxSendMessageSize)
        .field("MaxRecvMessageSize", &I::MaxRecvMessageSize)
        .field("EncMethod", &I::EncMethod)
        .field("KeyMakingMethod", &I::KeyMakingMethod)
        .field("DH", &I::DH)
        .field("Timeout", &I::Timeout)
        .field("LoopInterval", &I::LoopInterval)
        .field("ClearBufferWhenReconnect", &I::ClearBufferWhenReconnect)
        .field("InfoType", &I::InfoType);
}
// Only a constructor is registered because the class adds no fields. Running it is what sets
// InfoType.
JASPEL_REFLECT(WireloInitInfo) { return Class<WireloInitInfo>().ctor<>(); }
JASPEL_REFLECT(FenrowInitInfo) { return Class<FenrowInitInfo>().ctor<>(); }
JASPEL_REFLECT(PellwireInitInfo) {
    using I = PellwireInitInfo;
    // Offers just the two-argument constructor, as the C++ class has no other way to set one up
    // from values.
    return Class<I>()
        .ctor<uint64_t, std::string>({arg("id"), arg("name")})
        .field("UnitID", &I::UnitID)
        .field("ServiceName", &I::ServiceName);
}
JASPEL_REFLECT(ConnectedInfo) {
    return Class<ConnectedInfo>()
        .ctor<>()
        .field("currentIP", &ConnectedInfo::currentIP)
        .field("currentServerID", &ConnectedInfo::currentServerID);
}
JASPEL_REFLECT(PingResult) {
    return Class<PingResult>().ctor<>().field("Sequence", &PingResult::Sequence).field("RTT", &PingResult::RTT);
}
JASPEL_REFLECT(StringList) {
    // The argument is declared as a TextList, while the C++ constructor takes a vector of strings,
    // so this registration depends on the one converting to the other.
    return Class<StringList>()
        .ctor<>()
        .ctor<Jaspel::TextList>({arg("slist")})
        .field("Slist", &StringList::Slist);
}
JASPEL_REFLECT(RouteInfoBase) {
    using R = RouteInfoBase;
    // The class is abstract, so scripts get a route from a concrete class or from CreateRouteInfo.
    // The latter gives none for kinds without a record, so its result needs a null check.
    return Class<R>()
        .noConstructor()
        .field("RouteType", &R::RouteType)
        .field("AllowLost", &R::AllowLost)
        .method("CopyInstance", &R::CopyInstance)
        .method("CreateRouteInfo", &R::CreateRouteInfo, {arg("routeType")});
}
JASPEL_REFLECT(ZoneRouteInfo) {
    using R = ZoneRouteInfo;
    return Class<R>()
        .ctor<>()
        .ctor<uint32_t, uint32_t>({arg("typeId"), arg("zoneId")})
        .field("TypeId", &R::TypeId)
        .field("ZoneId", &R::ZoneId);
}
JASPEL_REFLECT(ServerRouteInfo) {
    using R = ServerRouteInfo;
    return Class<R>().ctor<>().ctor<uint64_t>({arg("serverId")}).field("ServerId", &R::ServerId);
}
JASPEL_REFLECT(NameRouteInfo) {
    using R = NameRouteInfo;
    return Class<R>().ctor<>().ctor<std::string>({arg("serviceName")}).field("ServiceName", &R::ServiceName);
}
JASPEL_REFLECT(NameDataRouteInfo) {
    using R = NameDataRouteInfo;
    return Class<R>()
        .ctor<>()
        .ctor<std::string, std::string>({arg("serviceName"), arg("userData")})
        .field("ServiceName", &R::ServiceName)
        .field("UserData", &R::UserData);
}

namespace {
// Turns an absent buffer into a null pointer, which is passed on to the connector. Otherwise the
// pointer leads into the buffer itself and is good only while a shared pointer keeps that buffer
// alive. The callers below hold one as a parameter for the length of the call.
const Bytes* BytesOf(const std::shared_ptr<ArrayBuffer>& b) { return b ? &b->Bytes : nullptr; }
// Takes the result by value and moves it to the heap, so the script holds a record of its own that
// no later connector call can change.
std::shared_ptr<ConnectorResult> Shared(ConnectorResult r) { return std::make_shared<ConnectorResult>(std::move(r)); }
}  // namespace


// The shared events of both connectors.
template <class C>
Class<C> SessionMembers(Class<C>&& k) {
    // Registers what both connector families have in common, and ConnectorMembers and
    // FenrowMembers start from it. The builder is moved in and returned by value, so calls can be
    // nested and chained. Connected has a getter only. The plus sign turns a lambda without
    // captures into a plain function pointer.
    return std::move(k)
        NUBREX_EVENT(ConnectEvent) NUBREX_EVENT(DisconnectEvent) NUBREX_EVENT(RelayConnectEvent) NUBREX_EVENT(StateChangedEvent) NUBREX_EVENT(RecvedDataEvent)
        .property("Connected", member(+[](C* c) { return c->Connected(); }));
}

// The interface's members, declared on the interface and again on each class that implements it.
template <class C>
Class<C> ConnectorMembers(Class<C>&& k) {
    // Being a template, this gives the interface and the implementing class the same script
    // members from one list, with C as the type the calls go through. The lambdas adapt
    // signatures: shared pointers become raw ones that are borrowed for the call, and results are
    // wrapped by Shared. Connect is registered twice under one name, and the two differ only in
    // the second argument, a single address or a list of them.
    return SessionMembers(std::move(k))
        NUBREX_EVENT(RecvedUDPDataEvent) NUBREX_EVENT(RouteChangedEvent) NUBREX_EVENT(PingEvent)
        .method("Initialize", member(+[](C* c, std::shared_ptr<ConnectorInitInfo> i) { return Shared(c->Initialize(i.get())); }),
                {arg("initInfo")})
        .method("Connect", member(+[](C* c, int32_t ch, std::string url, bool clear) { return Shared(c->Connect(ch, url, clear)); }),
                {arg("channel"), arg("url"), arg("clearBuffer")})
        .method("Connect",
                member(+[](C* c, int32_t ch, std::shared_ptr<Jaspel::TextList> urls, bool clear) {
                    // A null list reaches the connector as a null pointer, as nothing is checked
                    // here.
                    return Shared(c->Connect(ch, urls.get(), clear));
                }),
                {arg("channel"), arg("srvUrls"), arg("clearBuffer")})
        .method("RelayConnect", member(+[](C* c) { return Shared(c->RelayConnect()); }))
        .method("Disconnect", member(+[](C* c) { return Shared(c->Disconnect()); }))
        .method("Write", member(+[](C* c, std::shared_ptr<ArrayBuffer> d, int32_t n) { return c->Write(BytesOf(d), n); }),
                {arg("data"), arg("dataLen")})
        .method("WriteRoute",
                member(+[](C* c, std::shared_ptr<ArrayBuffer> d, int32_t n, std::shared_ptr<RouteInfoBase> r) {
                    // The route is lent for this call only, and a script that passes none sends a
                    // null pointer.
                    return c->WriteRoute(BytesOf(d), n, r.get());
                }),
                {arg("data"), arg("dataLen"), arg("routeInfo")})
        .method("Read", member(+[](C* c, std::shared_ptr<ArrayBuffer>& b, int32_t& n) {
                    // Without a buffer there is nowhere to put data, so the call fails before it
                    // reaches the connector and the length keeps its value.
                    if (!b) return false;
                    // The connector works directly on the bytes of the script's buffer and can
                    // change the length through the reference.
                    const bool ok = c->Read(&b->Bytes, n);
                    // The argument is pointed at a new buffer object made from the bytes as they
                    // now stand, and that is what gets written back. This happens after a failed
                    // read too, so scripts should use the buffer they get back rather than a
                    // reference kept from before the call.
                    b = std::make_shared<ArrayBuffer>(b->Bytes);
                    return ok;
                }),
                {arg("buffer"), arg("dataLength")})
        .method("WriteUDP",
                member(+[](C* c, std::shared_ptr<ArrayBuffer> d, int32_t n, uint32_t f) { return c->WriteUDP(BytesOf(d), n, f); }),
                {arg("data"), arg("dataLen"), arg("flags")})
        .method("ReadUDP", member(+[](C* c, std::shared_ptr<ArrayBuffer>& b, int32_t& n) {
                    // Follows the same steps as Read: no buffer means false, and otherwise a new
                    // buffer object is handed back whatever the outcome.
                    if (!b) return false;
                    const bool ok = c->ReadUDP(&b->Bytes, n);
                    b = std::make_shared<ArrayBuffer>(b->Bytes);
                    return ok;
                }),
                {arg("buffer"), arg("dataLen")})
        .method("SendPing", &C::SendPing)
        .method("SetAuthInfo", &C::SetAuthInfo,
                {arg("type"), arg("channel"), arg("appid"), arg("openid"), arg("token"), arg("extInfo")})
        .method("SetProtocolVersion", &C::SetProtocolVersion, {arg("headVersion"), arg("bodyVersion")})
        .method("SetClientType", &C::SetClientType, {arg("type")})
        .method("SetSockLinger", &C::SetSockLinger, {arg("linger")})
        .method("SetRouteInfo", member(+[](C* c, std::shared_ptr<RouteInfoBase> r) { c->SetRouteInfo(r.get()); }),
                {arg("routeInfo")})
        .method("SetSyncInfo",
                member(+[](C* c, uint32_t reserve, std::shared_ptr<ArrayBuffer> d, int32_t n) { c->SetSyncInfo(reserve, BytesOf(d), n); }),
                {arg("reserve"), arg("data"), arg("len")})
        .method("GetConnectedInfo", member(+[](C* c, std::shared_ptr<ConnectedInfo>& info) { return c->GetConnectedInfo(info.get()); }),
                {arg("info")});
}

// The interface can't be constructed from a script but has the full member list, so a connector
// held by its interface type offers the same calls.
JASPEL_REFLECT(IConnector) { return ConnectorMembers(Class<IConnector>().noConstructor()); }

JASPEL_REFLECT(NubrexConnector) {
    // Adds to the common list what only the concrete class has: a constructor and Destroy. A
    // script that holds just the interface type isn't offered Destroy by this registration.
    return ConnectorMembers(Class<NubrexConnector>().ctor<ConnectorType, bool, bool, int32_t>(
                                {arg("type"), arg("manualUpdate"), arg("autoReconnect"), arg("modeMask")}))
        .method("Destroy", &NubrexConnector::Destroy);
}

JASPEL_REFLECT(TarnicPlugin) {
    // Scripts reach the one instance through the Instance property, which returns its address. The
    // factory handle is cast to an unsigned 64-bit integer, so scripts see it as a number to pass
    // along and not as an object.
    return Class<TarnicPlugin>()
        .noConstructor()
        .property("Instance", +[] { return &TarnicPlugin::Instance(); })
        .method("GetConnectorFactory", member(+[](TarnicPlugin* t) { return static_cast<uint64_t>(t->GetConnectorFactory()); }));
}

JASPEL_REFLECT(FenrowConnectorInitInfo) {
    using I = FenrowConnectorInitInfo;
    return Class<I>()
        .ctor<>()
        .field("GameID", &I::GameID)
        .field("OpenID", &I::OpenID)
        .field("RealmURL", &I::RealmURL)
        .field("AuthType", &I::AuthType)
        .field("Channel", &I::Channel)
        .field("PlatformType", &I::PlatformType)
        .field("Token", &I::Token)
        .field("TokenExpire", &I::TokenExpire)
        .field("LoginService", &I::LoginService)
        .field("ClientMD", &I::ClientMD)
        .field("MaxMessageSize", &I::MaxMessageSize)
        .field("EncMethod", &I::EncMethod)
        .field("CompType", &I::CompType);
}

JASPEL_REFLECT(FenrowConnMessage) {
    using M = FenrowConnMessage;
    // Msg is a property and not a field because the message holds its bytes in a different type
    // from the ArrayBuffer that scripts use, so both directions convert.
    return Class<M>()
        .ctor<>()
        .ctor<int32_t>({arg("bufSize")})
        .field("Len", &M::Len)
        .field("MsgType", &M::MsgType)
        .field("MsgFlag", &M::MsgFlag)
        .field("ServiceName", &M::ServiceName)
        .field("ServiceID", &M::ServiceID)
        .field("MD", &M::MD)
        .property("Msg", member(+[](M* m) {
                    // Each read builds a new ArrayBuffer object, so reading Msg twice gives two
                    // distinct objects. A message without bytes reads as null.
                    return m->Msg ? std::make_shared<ArrayBuffer>(*m->Msg) : std::shared_ptr<ArrayBuffer>();
                  }),
                  member(+[](M* m, std::shared_ptr<ArrayBuffer> b) {
                    // Assigning null removes the bytes. Len is a separate field that this setter
                    // doesn't touch, so a script that changes the content has to see to the length
                    // itself.
                    m->Msg = b ? std::make_shared<Bytes>(b->Bytes) : nullptr;
                  }));
}

template <class C>
Class<C> FenrowMembers(Class<C>&& k) {
    // Builds on the same shared events as the other family but has its own calls: Connect takes no
    // channel, RelayConnect takes two flags, and data travels as message objects instead of byte
    // arrays. Read hands the connector the caller's message and doesn't put a new object in its
    // place, unlike the buffer reads above.
    return SessionMembers(std::move(k))
        .method("Initialize", member(+[](C* c, std::shared_ptr<FenrowConnectorInitInfo> i) { return Shared(c->Initialize(i.get())); }),
                {arg("initInfo")})
        .method("Connect", member(+[](C* c, std::string url, bool clear) { return Shared(c->Connect(url, clear)); }),
                {arg("url"), arg("clearBuffer")})
        .method("RelayConnect", member(+[](C* c, bool force, bool clear) { return Shared(c->RelayConnect(force, clear)); }),
                {arg("force"), arg("clearBuffer")})
        .method("Disconnect", member(+[](C* c) { return Shared(c->Disconnect()); }))
        .method("CanRelayConnect", member(+[](C* c) { return c->CanRelayConnect(); }))
        .method("Write", member(+[](C* c, std::shared_ptr<FenrowConnMessage> m) { return c->Write(m.get()); }), {arg("msg")})
        .method("Read", member(+[](C* c, std::shared_ptr<FenrowConnMessage>& m) { return c->Read(m.get()); }), {arg("msg")});
}

JASPEL_REFLECT(IFenrowConnector) { return FenrowMembers(Class<IFenrowConnector>().noConstructor()); }

JASPEL_REFLECT(NubrexFenrowConnector) {
    // The constructor and Destroy exist only on the concrete class, and the rest comes from the
    // list it shares with IFenrowConnector.
    return FenrowMembers(Class<NubrexFenrowConnector>().ctor<bool>({arg("manualUpdate")}))
        .method("Destroy", &NubrexFenrowConnector::Destroy);
}
