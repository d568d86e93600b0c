#include "core/services/WebSocket.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "core/host/JsEnvManager.h"
#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"
#include "platform/web/HttpClient.h"
#include "platform/web/WebSocketClient.h"

namespace VozIrarozari {

using cp::web::WebSocketClient;
using cp::web::WebSocketClientState;

namespace {

// Busy: the error of a refused second connect, which leaves the open connection and its registration alone.
enum class EventKind { Open, Message, Error, Busy, Close };
struct Event {
    EventKind kind;
    std::shared_ptr<EventArgs> args;
};

enum class SendType { Text = 0, Binary = 1, Close = 2 };
struct SendBuffer {
    std::vector<std::uint8_t> data;  // empty for a close request
    SendType type = SendType::Binary;
};

}  // namespace

// What the I/O thread shares with the socket. It holds no script value, so it may end on any thread.
struct WebSocket::Channel : std::enable_shared_from_this<Channel> {
    std::mutex eventQueueLock;
    std::deque<Event> eventQueue;
    // How many events wait, readable without the lock: a pump that finds none never contends with the I/O thread.
    std::atomic<size_t> queued{0};
    std::mutex sendQueueLock;
    std::deque<SendBuffer> sendQueue;
    bool isSendTaskRunning = false;
    std::mutex socketLock;
    std::shared_ptr<WebSocketClient> socket;

    std::shared_ptr<WebSocketClient> Client() {
        std::lock_guard lock(socketLock);
        return socket;
    }
    bool IsOpen() {
        auto c = Client();
        return c && c->State() == WebSocketClientState::Open;
    }
    // Events queued together are taken together: a pump never sees an error without the close behind it.
    void Queue(std::initializer_list<Event> events) {
        std::lock_guard lock(eventQueueLock);
        for (const Event& e : events) eventQueue.push_back(e);
        queued.store(eventQueue.size(), std::memory_order_release);
    }
    bool Take(Event& e) {
        if (queued.load(std::memory_order_acquire) == 0) return false;
        std::lock_guard lock(eventQueueLock);
        if (eventQueue.empty()) return false;
        e = std::move(eventQueue.front());
        eventQueue.pop_front();
        queued.store(eventQueue.size(), std::memory_order_release);
        return true;
    }
    void ClearEvents() {
        std::lock_guard lock(eventQueueLock);
        eventQueue.clear();
        queued.store(0, std::memory_order_release);
    }
    // The connection ended: queued sends go, and the slot is free for the next ConnectAsync (before the close
    // event is queued, so a handler of it may connect again).
    void Dispose(const WebSocketClient* client) {
        {
            std::lock_guard lock(sendQueueLock);
            sendQueue.clear();
        }
        std::shared_ptr<WebSocketClient> gone;
        std::lock_guard lock(socketLock);
        if (socket.get() == client) gone = std::move(socket);
    }

    void Send(SendBuffer b) {
        {
            std::lock_guard lock(sendQueueLock);
            if (isSendTaskRunning) {
                if (b.type == SendType::Close) sendQueue.clear();
                sendQueue.push_back(std::move(b));
                return;
            }
            isSendTaskRunning = true;
            sendQueue.push_back(std::move(b));
        }
        SendNext();
    }
    // One write at a time, in order: the next starts when the last one is done.
    void SendNext() {
        auto client = Client();
        SendBuffer b;
        {
            std::lock_guard lock(sendQueueLock);
            if (sendQueue.empty() || !client || client->State() != WebSocketClientState::Open) {
                isSendTaskRunning = false;
                return;
            }
            b = std::move(sendQueue.front());
            sendQueue.pop_front();
        }
        auto done = [self = shared_from_this()](std::string error) {
            if (error.empty()) return self->SendNext();
            self->Queue({{EventKind::Error, std::make_shared<ErrorEventArgs>(error)}});
            std::lock_guard lock(self->sendQueueLock);
            self->isSendTaskRunning = false;
        };
        switch (b.type) {
            case SendType::Text: return client->SendText(std::move(b.data), std::move(done));
            case SendType::Binary: return client->SendBinary(std::move(b.data), std::move(done));
            case SendType::Close: return client->Close(1000, "Normal Closure", std::move(done));
        }
    }
};

WebSocket::WebSocket(std::string address) : address_(std::move(address)), channel_(std::make_shared<Channel>()) {}

WebSocket::WebSocket(std::string address, std::string subProtocol)
    : address_(std::move(address)),
      subProtocols_(std::vector<std::string>{std::move(subProtocol)}),
      channel_(std::make_shared<Channel>()) {}

WebSocket::WebSocket(std::string address, std::optional<std::vector<std::string>> subProtocols)
    : address_(std::move(address)), subProtocols_(std::move(subProtocols)), channel_(std::make_shared<Channel>()) {}

WebSocket::~WebSocket() {
    auto client = channel_->Client();
    if (client && client->State() != WebSocketClientState::CloseSent) {
        client->Abort();
        channel_->Dispose(client.get());
    }
}

void WebSocket::ConnectAsync() {
    WebSocketManager::Add(shared_from_this());
    if (channel_->Client())
        return channel_->Queue({{EventKind::Busy, std::make_shared<ErrorEventArgs>("Socket is busy.")}});
    if (subProtocols_) {
        for (const auto& p : *subProtocols_) {
            if (cp::web::IsHeaderValueSafe(p)) continue;
            // Never sent as a header: the connect fails as an unreachable one does.
            const std::string error = "Refused a sub-protocol with a line break or NUL";
            cp::engine::EngineLog::Error("WebSocket: " + error);
            return channel_->Queue({{EventKind::Error, std::make_shared<ErrorEventArgs>(error)},
                                    {EventKind::Close, std::make_shared<CloseEventArgs>(1006, error)}});
        }
    }
    auto client = std::make_shared<WebSocketClient>();
    {
        std::lock_guard lock(channel_->socketLock);
        channel_->socket = client;
    }
    if (subProtocols_)
        for (const auto& p : *subProtocols_)
            if (!p.empty()) client->AddSubProtocol(p);
    const WebSocketClient* id = client.get();
    std::weak_ptr<Channel> weak = channel_;
    WebSocketClient::Listener l;
    // The listener holds the channel weakly: the channel holds the client, and the client the listener.
    l.opened = [weak] {
        if (auto ch = weak.lock()) ch->Queue({{EventKind::Open, std::make_shared<OpenEventArgs>()}});
    };
    l.message = [weak](bool text, std::vector<std::uint8_t> data) {
        if (auto ch = weak.lock())
            ch->Queue({{EventKind::Message,
                        std::make_shared<MessageEventArgs>(text ? Opcode::Text : Opcode::Binary, std::move(data))}});
    };
    l.closed = [weak, id](std::uint16_t code, std::string reason) {
        auto ch = weak.lock();
        if (!ch) return;
        ch->Dispose(id);
        ch->Queue({{EventKind::Close, std::make_shared<CloseEventArgs>(code, std::move(reason))}});
    };
    l.failed = [weak, id](std::string error) {
        auto ch = weak.lock();
        if (!ch) return;
        ch->Dispose(id);
        ch->Queue({{EventKind::Error, std::make_shared<ErrorEventArgs>(error)},
                   {EventKind::Close, std::make_shared<CloseEventArgs>(1006, error)}});
    };
    client->Connect(address_, std::move(l));
}

void WebSocket::CloseAsync() {
    bRequestClose = true;
    OnClose.Clear();
    OnError.Clear();
    OnMessage.Clear();
    OnOpen.Clear();
    channel_->ClearEvents();
    {
        std::lock_guard lock(channel_->sendQueueLock);
        channel_->sendQueue.clear();
    }
    if (auto self = weak_from_this().lock()) WebSocketManager::Remove(self);
    if (channel_->IsOpen()) channel_->Send({{}, SendType::Close});
}

void WebSocket::SendAsync(const std::vector<std::uint8_t>& data) {
    if (channel_->IsOpen()) channel_->Send({data, SendType::Binary});
}

void WebSocket::SendAsync(const std::shared_ptr<Jaspel::ArrayBuffer>& data) {
    if (channel_->IsOpen()) channel_->Send({data ? data->Bytes : std::vector<std::uint8_t>(), SendType::Binary});
}

void WebSocket::SendAsync(const std::string& text) {
    if (channel_->IsOpen()) channel_->Send({std::vector<std::uint8_t>(text.begin(), text.end()), SendType::Text});
}

WebSocketState WebSocket::ReadyState() const {
    auto client = channel_->Client();
    if (!client) return WebSocketState::Closed;
    switch (client->State()) {
        case WebSocketClientState::Connecting: return WebSocketState::Connecting;
        case WebSocketClientState::Open: return WebSocketState::Open;
        case WebSocketClientState::CloseSent:
        case WebSocketClientState::CloseReceived: return WebSocketState::Closing;
        default: return WebSocketState::Closed;
    }
}

template <class H, class A>
void WebSocket::Fire(const EventHandlerList<H>& list, const std::shared_ptr<A>& args) {
    auto handlers = list.Snapshot();
    if (handlers->empty()) return;
    const Jaspel::HostObject sender = Jaspel::HostObject::Ref(shared_from_this());
    // One failing handler does not keep the event from the others.
    for (const H& h : *handlers) {
        try {
            h(sender, args);
        } catch (const std::exception& e) {
          cp::engine::EngineLog::Error(std::string("WebSocket event handler: ") + cp::text::ForLog(e.what()));
        }
    }
}

void WebSocket::DeliverEvents() {
    auto self = shared_from_this();  // a handler may drop the last script reference
    Event e;
    while (channel_->Take(e)) {
        switch (e.kind) {
            case EventKind::Close:
                if (!bRequestClose) Fire(OnClose, std::static_pointer_cast<CloseEventArgs>(e.args));
                WebSocketManager::Remove(self);
                break;
            case EventKind::Open:
                if (!bRequestClose) Fire(OnOpen, std::static_pointer_cast<OpenEventArgs>(e.args));
                break;
            case EventKind::Message:
                if (!bRequestClose) Fire(OnMessage, std::static_pointer_cast<MessageEventArgs>(e.args));
                break;
            case EventKind::Error:
                if (!bRequestClose) Fire(OnError, std::static_pointer_cast<ErrorEventArgs>(e.args));
                WebSocketManager::Remove(self);
                break;
            case EventKind::Busy:
                if (!bRequestClose) Fire(OnError, std::static_pointer_cast<ErrorEventArgs>(e.args));
                break;
        }
    }
}

void WebSocket::Abandon() {
    channel_->ClearEvents();
    if (auto client = channel_->Client()) {
        client->Abort();
        channel_->Dispose(client.get());
    }
}

namespace {
// Main thread only. Never destroyed, like the environment that holds the sockets' script objects.
std::vector<std::shared_ptr<WebSocket>>& Registry() {
    static auto* sockets = new std::vector<std::shared_ptr<WebSocket>>();
    return *sockets;
}
}  // namespace

void WebSocketManager::Add(const std::shared_ptr<WebSocket>& socket) {
    auto& list = Registry();
    if (socket && std::find(list.begin(), list.end(), socket) == list.end()) list.push_back(socket);
}

void WebSocketManager::Remove(const std::shared_ptr<WebSocket>& socket) {
    auto& list = Registry();
    auto it = std::find(list.begin(), list.end(), socket);
    if (it != list.end()) list.erase(it);
}

const std::vector<std::shared_ptr<WebSocket>>& WebSocketManager::Sockets() { return Registry(); }

void WebSocketManager::Update() {
    auto& list = Registry();
    if (list.empty() || !JsEnvManager::Instance().IsEnvValid()) return;
    // A copy: handlers may register and unregister sockets while the visit goes on. The outermost pump reuses
    // one, as a game pumps every frame.
    static std::vector<std::shared_ptr<WebSocket>> reused;
    static int depth = 0;
    std::vector<std::shared_ptr<WebSocket>> nested;
    std::vector<std::shared_ptr<WebSocket>>& visit = depth == 0 ? reused : nested;
    visit.assign(list.rbegin(), list.rend());
    ++depth;
    struct Leave {
      std::vector<std::shared_ptr<WebSocket>>& visit;
      ~Leave() {
        --depth;
        visit.clear();  // no socket is kept alive by the pump
      }
    } leave{visit};
    for (const auto& socket : visit) {
        if (!socket->BelongsToCurrentEnv()) {
            // Made by an environment since disposed or reset: nothing of it reaches the current one.
            socket->Abandon();
            Remove(socket);
            continue;
        }
        socket->DeliverEvents();
    }
}

}  // namespace VozIrarozari
