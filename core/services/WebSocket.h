#pragma once
// WebSocket connections for scripts, shaped like a browser's WebSocket. The network work runs on the shared I/O
// thread; every event is queued and handed to the script's handlers only inside WebSocketManager::Update, which
// the game calls once per frame on the main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/host/WebSocketEvents.h"
#include "core/services/EnvGeneration.h"

namespace VozIrarozari {

enum class WebSocketState : std::uint16_t { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

// Handlers take (sender, record); the sender is the socket.
using OpenEventHandler = Jaspel::Action<Jaspel::HostObject, std::shared_ptr<OpenEventArgs>>;
using MessageEventHandler = Jaspel::Action<Jaspel::HostObject, std::shared_ptr<MessageEventArgs>>;
using ErrorEventHandler = Jaspel::Action<Jaspel::HostObject, std::shared_ptr<ErrorEventArgs>>;
using CloseEventHandler = Jaspel::Action<Jaspel::HostObject, std::shared_ptr<CloseEventArgs>>;

// Handlers of one event. Adding and removing replace the list whole, so they are safe from any thread and a
// delivery in progress keeps the list it started with.
template <class H>
class EventHandlerList {
public:
    void Add(const H& h) {
        if (!h) return;
        std::lock_guard lock(mu_);
        auto next = std::make_shared<std::vector<H>>(*list_);
        next->push_back(h);
        list_ = std::move(next);
    }
    // Removes the last handler equal to `h`.
    void Remove(const H& h) {
        std::lock_guard lock(mu_);
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == h) {
                auto next = std::make_shared<std::vector<H>>(*list_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                list_ = std::move(next);
                return;
            }
        }
    }
    void Clear() {
        std::lock_guard lock(mu_);
        list_ = std::make_shared<const std::vector<H>>();
    }
    std::shared_ptr<const std::vector<H>> Snapshot() const {
        std::lock_guard lock(mu_);
        return list_;
    }

private:
    mutable std::mutex mu_;
    std::shared_ptr<const std::vector<H>> list_ = std::make_shared<const std::vector<H>>();
};

class IWebSocket {
public:
    virtual ~IWebSocket() = default;
    virtual void ConnectAsync() = 0;
    virtual void CloseAsync() = 0;
    virtual void SendAsync(const std::vector<std::uint8_t>& data) = 0;
    virtual void SendAsync(const std::string& text) = 0;
    virtual const std::string& Address() const = 0;
    virtual const std::optional<std::vector<std::string>>& SubProtocols() const = 0;
    virtual WebSocketState ReadyState() const = 0;
    virtual const std::string& BinaryType() const = 0;
    virtual void SetBinaryType(const std::string& value) = 0;
    virtual void add_OnOpen(const OpenEventHandler& h) = 0;
    virtual void remove_OnOpen(const OpenEventHandler& h) = 0;
    virtual void add_OnClose(const CloseEventHandler& h) = 0;
    virtual void remove_OnClose(const CloseEventHandler& h) = 0;
    virtual void add_OnError(const ErrorEventHandler& h) = 0;
    virtual void remove_OnError(const ErrorEventHandler& h) = 0;
    virtual void add_OnMessage(const MessageEventHandler& h) = 0;
    virtual void remove_OnMessage(const MessageEventHandler& h) = 0;
};

// Main thread, except the event lists. Made by std::make_shared (the manager registers it by shared pointer).
class WebSocket : public IWebSocket, public std::enable_shared_from_this<WebSocket> {
public:
    explicit WebSocket(std::string address);
    WebSocket(std::string address, std::string subProtocol);
    WebSocket(std::string address, std::optional<std::vector<std::string>> subProtocols);
    // Drops a connection that is not closing already.
    ~WebSocket() override;

    // Registers the socket and connects on the I/O thread; with a client already there, an error event
    // "Socket is busy." instead.
    void ConnectAsync() override;
    // Removes every handler, empties both queues, unregisters, and sends the close handshake (1000, "Normal
    // Closure") when open. No handler is called afterwards, ever.
    void CloseAsync() override;
    // One binary or text message, queued only while open; otherwise dropped without a report.
    void SendAsync(const std::vector<std::uint8_t>& data) override;
    void SendAsync(const std::shared_ptr<Jaspel::ArrayBuffer>& data);
    void SendAsync(const std::string& text) override;

    const std::string& Address() const override { return address_; }
    const std::optional<std::vector<std::string>>& SubProtocols() const override { return subProtocols_; }
    WebSocketState ReadyState() const override;
    const std::string& BinaryType() const override { return binaryType_; }
    void SetBinaryType(const std::string& value) override { binaryType_ = value; }
    bool IsCloseRequested() const { return bRequestClose; }

    void add_OnOpen(const OpenEventHandler& h) override { OnOpen.Add(h); }
    void remove_OnOpen(const OpenEventHandler& h) override { OnOpen.Remove(h); }
    void add_OnClose(const CloseEventHandler& h) override { OnClose.Add(h); }
    void remove_OnClose(const CloseEventHandler& h) override { OnClose.Remove(h); }
    void add_OnError(const ErrorEventHandler& h) override { OnError.Add(h); }
    void remove_OnError(const ErrorEventHandler& h) override { OnError.Remove(h); }
    void add_OnMessage(const MessageEventHandler& h) override { OnMessage.Add(h); }
    void remove_OnMessage(const MessageEventHandler& h) override { OnMessage.Remove(h); }

    // The manager's pump: hands every queued event to the handlers, oldest first.
    void DeliverEvents();
    // The environment that made the socket is gone: drop what is queued and the connection.
    void Abandon();
    bool BelongsToCurrentEnv() const { return env_.Alive(); }

    struct Channel;

private:
    template <class H, class A>
    void Fire(const EventHandlerList<H>& list, const std::shared_ptr<A>& args);

    std::string address_;
    std::optional<std::vector<std::string>> subProtocols_;
    bool bRequestClose = false;
    std::string binaryType_ = "arraybuffer";
    EventHandlerList<OpenEventHandler> OnOpen;
    EventHandlerList<CloseEventHandler> OnClose;
    EventHandlerList<ErrorEventHandler> OnError;
    EventHandlerList<MessageEventHandler> OnMessage;
    // The queues and the client, shared with the I/O thread.
    std::shared_ptr<Channel> channel_;
    EnvGeneration env_ = EnvGeneration::Current();
};

class WebSocketManager {
public:
    WebSocketManager() = default;
    static void Add(const std::shared_ptr<WebSocket>& socket);
    static void Remove(const std::shared_ptr<WebSocket>& socket);
    // Delivers every registered socket's events, the last registered first, while the environment is alive.
    static void Update();
    static const std::vector<std::shared_ptr<WebSocket>>& Sockets();
};

}  // namespace VozIrarozari

JASPEL_INTERFACE(VozIrarozari::IWebSocket, "VozIrarozari.IWebSocket");
JASPEL_CLASS(VozIrarozari::WebSocket, "VozIrarozari.WebSocket", VozIrarozari::IWebSocket);
JASPEL_CLASS(VozIrarozari::WebSocketManager, "VozIrarozari.WebSocketManager");
JASPEL_ENUM(VozIrarozari::WebSocketState, "VozIrarozari.WebSocketState");
