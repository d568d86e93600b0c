/*
 * Sends one string holding a line break down four routes that end in the log, and checks that it
 * comes out escaped. Each case clears the log and runs its action; then frames and socket pumps
 * run until an entry shows the string in either form, and the two searches tell which form it
 * took. The HTTP and WebSocket servers are local and outlive the loop over the cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/services/FileSystemManager.h"
#include "core/services/HttpRequest.h"
#include "core/services/WebSocket.h"
#include "net_fixture.h"
#include "platform/web/support/WsServer.h"

using namespace std::chrono_literals;
using VozIrarozari::FileSystemManager;
using VozIrarozari::HttpRequest;
using VozIrarozari::WebSocket;
using VozIrarozari::WebSocketManager;

namespace {

// Outside text with a line break of its own: written as one line, "\n" escaped, it forges nothing.
constexpr const char* kForged = "x\nFORGED line";

class LogLineTest : public nettest::ServicesTest {
 protected:
  // The doubled backslash searches for two characters, a backslash and an n, so a real line break
  // does not match here.
  bool Escaped() const {
    for (const auto& e : log.Entries())
      if (e.text.find("x\\nFORGED line") != std::string::npos) return true;
    return false;
  }
  bool Forged() const {
    for (const auto& e : log.Entries())
      if (e.text.find("\nFORGED") != std::string::npos) return true;
    return false;
  }
};

TEST_F(LogLineTest, OutsideTextNeverStartsALineOfItsOwn) {
  cp::testing::LoopbackServer http;
  http.http().Get("/bin", [](const httplib::Request&, httplib::Response& res) { res.set_content("b", "text/plain"); });
  http.Start();
  cp::testing::WsServer ws;
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"a script's preference key", [] { FileSystemManager::SetStringToLocal(kForged, "v"); }},
      {"a path in a file error", [] { FileSystemManager::renameSync(kForged, "elsewhere"); }},
      {"an error of an answer's callback",
       [&] {
         HttpRequest::SendGetHttpRequestBinary(
             1, http.url("/bin"), std::string(), std::string(), std::string(), std::string(),
             [](int32_t, int32_t, std::shared_ptr<Jaspel::ArrayBuffer>) { throw std::runtime_error(kForged); });
       }},
      {"an error of a socket's handler",
       [&] {
         // This pointer ends with the lambda, before the handler runs; the manager's list keeps
         // the socket alive until then.
         auto s = std::make_shared<WebSocket>(ws.url());
         s->add_OnOpen([](Jaspel::HostObject, std::shared_ptr<VozIrarozari::OpenEventArgs>) {
           throw std::runtime_error(kForged);
         });
         s->ConnectAsync();
       }},
  };
  for (const Case& c : cases) {
    log.Clear();
    c.act();
    // Waiting for either form lets a raw line end the wait at once and fail below, instead of
    // using up the time limit.
    EXPECT_TRUE(RunUntil([&] {
      WebSocketManager::Update();
      return Escaped() || Forged();
    })) << c.name;
    EXPECT_FALSE(Forged()) << c.name;
    EXPECT_TRUE(Escaped()) << c.name;
  }
  // Walks a copy, because Remove takes entries out of the list being read.
  for (auto s : std::vector<std::shared_ptr<WebSocket>>(WebSocketManager::Sockets())) WebSocketManager::Remove(s);
}

}  // namespace
