// Test helpers for the network code: temporary folders, the loopback HTTP(S)
// peer process and its certificates, and waiting with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tstd::testing {

// A fresh folder below the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs the test peer's certificate step into the folder: ca.pem, otherca.pem
// and the server pairs good, wrongname, untrusted and expired.
bool make_certs(const std::string& folder, bool rsa = false);

// The scripted peer (testdata/http_peer.py) on 127.0.0.1, one port per listener.
class HttpPeer {
 public:
  HttpPeer() = default;
  ~HttpPeer() { stop(); }
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  // Starts it with a TLS listener for each certificate name found in
  // cert_folder; records go to record_folder.
  bool start(const std::string& record_folder, const std::string& cert_folder = "",
             const std::vector<std::string>& tls = {}, const std::string& files = "");
  void stop();

  std::string http_url(const std::string& path) const;
  // https://localhost:PORT/path of the named listener.
  std::string tls_url(const std::string& name, const std::string& path) const;
  int http_port() const { return http_port_; }
  int tls_port(const std::string& name) const;

  // Raw bytes of the n-th request (1 first); empty when there is none.
  std::string request(int n) const;
  int request_count() const;
  // Connections the named listener accepted so far.
  int accepts(const std::string& listener) const;

 private:
  std::string records_;
  int pid_ = -1;
  int stdin_fd_ = -1;
  int http_port_ = 0;
  std::map<std::string, int> tls_ports_;
};

// A listener on 127.0.0.1 at an ephemeral port that never accepts by itself.
class Listener {
 public:
  explicit Listener(int backlog = 16);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // The next connection's descriptor, waiting for it.
  int accept_one();
  int port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }
  std::string endpoint() const { return "127.0.0.1:" + port_text(); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback endpoint where nothing listens.
std::string closed_endpoint();

// Polls the condition until it holds or the time is up; its last answer.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// Names of the entries in a folder, sorted.
std::vector<std::string> list_folder(const std::string& path);

}  // namespace tstd::testing
