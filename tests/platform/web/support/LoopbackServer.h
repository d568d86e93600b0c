#pragma once
// Test support: real HTTP and HTTPS servers on 127.0.0.1 with a throw-away CA made by the openssl tool.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace cp::testing {

// A fresh folder below the system temp folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cptest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str(const std::string& name = "") const { return name.empty() ? path_.string() : (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A CA and a server certificate for 127.0.0.1 signed by it, valid for one day.
struct TestPki {
  std::string caFile, certFile, keyFile;

  static TestPki Make(const TempDir& dir, const std::string& name = "ca") {
    TestPki p;
    const std::string d = dir.str();
    p.caFile = d + "/" + name + ".pem";
    p.certFile = d + "/" + name + "-server.pem";
    p.keyFile = d + "/" + name + "-server.key";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string q = " >/dev/null 2>&1";
    std::string cmds[] = {
        "openssl req -x509" + ec + "-keyout " + d + "/" + name + ".key -out " + p.caFile +
            " -days 1 -subj /CN=cptest-" + name + q,
        "openssl req" + ec + "-keyout " + p.keyFile + " -out " + d + "/" + name + ".csr -subj /CN=127.0.0.1" + q,
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > " + d + "/" + name + ".ext",
        "openssl x509 -req -in " + d + "/" + name + ".csr -CA " + p.caFile + " -CAkey " + d + "/" + name +
            ".key -CAcreateserial -out " + p.certFile + " -days 1 -extfile " + d + "/" + name + ".ext" + q,
    };
    for (auto& c : cmds)
      if (std::system(c.c_str()) != 0) throw std::runtime_error("openssl failed: " + c);
    return p;
  }
};

// Runs an httplib server on 127.0.0.1 (any free port) on its own thread; stops it on destruction.
class LoopbackServer {
 public:
  LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}
  explicit LoopbackServer(const TestPki& pki)
      : server_(std::make_unique<httplib::SSLServer>(pki.certFile.c_str(), pki.keyFile.c_str())), tls_(true) {
    if (!server_->is_valid()) throw std::runtime_error("TLS server setup failed");
  }
  ~LoopbackServer() { Stop(); }

  httplib::Server& http() { return *server_; }

  // Takes a port (so url() works) without serving yet; routes may still be added.
  void Bind() {
    if (port_ > 0) return;
    // One request per connection, so stopping never waits for an idle keep-alive connection.
    server_->set_keep_alive_max_count(1);
    server_->set_keep_alive_timeout(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("bind failed");
  }
  void Start() {
    Bind();
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is ignored until the server runs, so a quick Stop() could otherwise hang the join.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void Stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
};

// A port on which nothing listens (bound once, then released).
inline int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace cp::testing
