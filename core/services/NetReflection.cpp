// The script-facing HTTP and WebSocket services, reached by scripts through the reflection path.
#include "core/binding/Binder.h"
#include "core/services/HttpRequest.h"
#include "core/services/WebSocket.h"

using namespace Jaspel::bind;
using namespace VozIrarozari;

// The strings are the names scripts call, so renaming one breaks scripts even though the C++ still
// compiles. SetOptions and GetOptions are not registered here, which leaves the limits to the
// host.
JASPEL_REFLECT(HttpRequest) {
    using H = HttpRequest;
    // Shared by the four request forms, whose parameters have the same order. A form that gains or
    // reorders a parameter needs a list of its own, as UploadFile has for its six.
    const std::vector<Arg> request = {arg("seq"),   arg("url"),         arg("cookie"), arg("content"),
                                      arg("refer"), arg("contentType"), arg("onRsp")};
    return Class<H>()
        .ctor<>()
        .method("SendGetHttpRequest", &H::SendGetHttpRequest, request)
        .method("SendGetHttpRequestBinary", &H::SendGetHttpRequestBinary, request)
        .method("SendPostHttpRequest", &H::SendPostHttpRequest, request)
        .method("SendPostHttpRequestBinary", &H::SendPostHttpRequestBinary, request)
        .method("UploadFile", &H::UploadFile, {arg("seq"), arg("url"), arg("cookie"), arg("refer"), arg("filePath"), arg("onRsp")});
}

// Scripts subscribe through add_ and remove_ pairs, one pair for each of the four events.
JASPEL_REFLECT(WebSocket) {
    using W = WebSocket;
    // SendAsync is registered three times under one name, for a byte vector, an ArrayBuffer and
    // text; overload<> picks the C++ version, since the bare member name would be ambiguous.
    // BinaryType alone is given a setter.
    return Class<W>()
        .ctor<std::string>({arg("address")})
        .ctor<std::string, std::string>({arg("address"), arg("subProtocol")})
        .ctor<std::string, std::optional<std::vector<std::string>>>({arg("address"), arg("subProtocols")})
        .method("ConnectAsync", &W::ConnectAsync)
        .method("CloseAsync", &W::CloseAsync)
        .method("SendAsync", overload<const std::vector<std::uint8_t>&>(&W::SendAsync), {arg("data")})
        .method("SendAsync", overload<const std::shared_ptr<Jaspel::ArrayBuffer>&>(&W::SendAsync), {arg("data")})
        .method("SendAsync", overload<const std::string&>(&W::SendAsync), {arg("text")})
        .method("add_OnOpen", &W::add_OnOpen, {arg("value")})
        .method("remove_OnOpen", &W::remove_OnOpen, {arg("value")})
        .method("add_OnClose", &W::add_OnClose, {arg("value")})
        .method("remove_OnClose", &W::remove_OnClose, {arg("value")})
        .method("add_OnError", &W::add_OnError, {arg("value")})
        .method("remove_OnError", &W::remove_OnError, {arg("value")})
        .method("add_OnMessage", &W::add_OnMessage, {arg("value")})
        .method("remove_OnMessage", &W::remove_OnMessage, {arg("value")})
        .property("Address", &W::Address)
        .property("SubProtocols", &W::SubProtocols)
        .property("ReadyState", &W::ReadyState)
        .property("BinaryType", &W::BinaryType, &W::SetBinaryType);
}

// Exposes the enumerators as named constants, to compare with the socket's ReadyState.
JASPEL_REFLECT(WebSocketState) {
  using E = WebSocketState;
  return Class<E>()
      .constant("Connecting", E::Connecting)
      .constant("Open", E::Open)
      .constant("Closing", E::Closing)
      .constant("Closed", E::Closed);
}

// Scripts can construct a manager and call Update themselves, besides adding and removing sockets.
JASPEL_REFLECT(WebSocketManager) {
    return Class<WebSocketManager>()
        .ctor<>()
        .method("Add", &WebSocketManager::Add, {arg("socket")})
        .method("Remove", &WebSocketManager::Remove, {arg("socket")})
        .method("Update", &WebSocketManager::Update);
}

// With no constructor registered, scripts can read such an object but not create one.
JASPEL_REFLECT(ErrorEventArgs) {
    return Class<ErrorEventArgs>()
        .noConstructor()
        .property("Exception", &ErrorEventArgs::Exception)
        .property("Message", &ErrorEventArgs::Message);
}

// Read-only to scripts in the same way: four getters, no setter and no constructor.
JASPEL_REFLECT(CloseEventArgs) {
    return Class<CloseEventArgs>()
        .noConstructor()
        .property("Code", &CloseEventArgs::Code)
        .property("Reason", &CloseEventArgs::Reason)
        .property("WasClean", &CloseEventArgs::WasClean)
        .property("StatusCode", &CloseEventArgs::StatusCode);
}
