// The loopback peer process for the network tests, started and stopped with deadlines.
#include "support/net_test_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs a Python script as a child process that plays the HTTP and TLS server for the network
// tests, and supplies the small file, socket and waiting helpers around it. HttpPeer::start spawns
// the script, reads one line of JSON from its output to learn the ports, and fails unless every
// port is there. The peer and the tests then share a record folder: the request and event queries
// just read files from it. HttpPeer::stop closes the child's input and waits for it with a
// deadline, so a hung peer cannot hang the tests. The environment declared here is passed on to
// each child.
extern char** environ;

namespace tstd::testing {
namespace {

namespace fs = std::filesystem;

// Starts argv with optional pipes for its standard input and output.
int spawn(const std::vector<std::string>& args, int* in_fd, int* out_fd) {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  // Close-on-exec keeps the parent's pipe ends out of the child; the copies made by adddup2 stay
  // open. If the child inherited the write end of its own input, closing ours would never give it
  // an end of file.
  if (in_fd != nullptr && pipe2(in, O_CLOEXEC) != 0) return -1;
  if (out_fd != nullptr && pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd != nullptr) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (out_fd != nullptr) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the call; a null pointer must end the
  // list.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first argument has to be a usable path to the
  // program.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (in_fd != nullptr) {
    close(in[0]);
    *in_fd = in[1];
  }
  if (out_fd != nullptr) {
    // With the parent's copy of the write end closed, reading reports end of file once the child
    // is gone.
    close(out[1]);
    *out_fd = out[0];
  }
  return rc == 0 ? pid : -1;
}

// Waits for the child at most limit; kills it when it overstays.
int reap(int pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // The killed child still has to be collected, or it would stay behind as a zombie. The -1
  // returned next cannot be confused with a wait status, which is not negative.
  waitpid(pid, &status, 0);
  return -1;
}

// The number after "key": in a one-line JSON text.
int json_int(const std::string& text, const std::string& key, size_t from = 0) {
  size_t at = text.find("\"" + key + "\":", from);
  if (at == std::string::npos) return 0;
  // Skips the key, its two quotes and the colon: for "http":8080 that is 4 + 3 = 7 characters, and
  // atoi stops at the first character after the digits. No space may stand before the colon. A
  // missing key gives 0, which start treats as failure.
  return std::atoi(text.c_str() + at + key.size() + 3);
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tstd-net-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // path_ stays empty when no folder could be made, and the destructor then removes nothing.
  if (mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

bool make_certs(const std::string& folder, bool rsa) {
  std::vector<std::string> args = {TSTD_PYTHON, TSTD_HTTP_PEER, "certs", folder};
  if (rsa) args.push_back("--rsa");
  int pid = spawn(args, nullptr, nullptr);
  if (pid < 0) return false;
  int status = reap(pid, std::chrono::seconds(60));
  // The sign is tested first because -1 from reap means the child was killed for overstaying and
  // is no status to decode.
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HttpPeer::start(const std::string& record_folder, const std::string& cert_folder,
                     const std::vector<std::string>& tls, const std::string& files) {
  records_ = record_folder;
  std::vector<std::string> args = {TSTD_PYTHON, TSTD_HTTP_PEER, "serve", "--dir", record_folder};
  for (const std::string& name : tls) {
    args.push_back("--tls");
    // A listener named "good" becomes good=<folder>/good.pem,<folder>/good.key, so certificate and
    // key must carry the listener's name.
    args.push_back(name + "=" + cert_folder + "/" + name + ".pem," + cert_folder + "/" + name + ".key");
  }
  if (!files.empty()) {
    args.push_back("--files");
    args.push_back(files);
  }
  int out = -1;
  pid_ = spawn(args, &stdin_fd_, &out);
  if (pid_ < 0) return false;

  std::string line;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    struct pollfd p {};
    p.fd = out;
    p.events = POLLIN;
    // The short poll lets the loop check its 30-second deadline even when the peer prints nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    ssize_t n = read(out, buffer, sizeof buffer);
    // End of file before a full line means the peer has closed its output or exited; the port
    // checks below then decide.
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  // Only the first line is wanted. Later writes by the peer to its standard output will fail.
  close(out);
  http_port_ = json_int(line, "http");
  size_t tls_at = line.find("\"tls\"");
  // The search starts at the "tls" key, so a listener whose name also appears earlier in the line
  // still gets its own port.
  for (const std::string& name : tls) tls_ports_[name] = tls_at == std::string::npos ? 0 : json_int(line, name, tls_at);
  bool ok = http_port_ > 0;
  for (const auto& [name, port] : tls_ports_) ok = ok && port > 0;
  // A peer that is only partly up is stopped here, so a failed start leaves no child running.
  if (!ok) stop();
  return ok;
}

void HttpPeer::stop() {
  // The closed pipe is the peer's cue to exit, so it has to come before the wait; otherwise reap
  // would sit out its ten seconds and kill it. Both members go back to -1, which makes a second
  // call do nothing.
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
  if (pid_ > 0) {
    reap(pid_, std::chrono::seconds(10));
    pid_ = -1;
  }
}

std::string HttpPeer::http_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string HttpPeer::tls_url(const std::string& name, const std::string& path) const {
  return "https://localhost:" + std::to_string(tls_port(name)) + path;
}

int HttpPeer::tls_port(const std::string& name) const {
  auto it = tls_ports_.find(name);
  return it == tls_ports_.end() ? 0 : it->second;
}

std::string HttpPeer::request(int n) const { return read_file(records_ + "/request-" + std::to_string(n) + ".bin"); }

// Counts from 1 up to the first missing number, so a gap in the records hides everything after it.
int HttpPeer::request_count() const {
  int n = 0;
  while (file_exists(records_ + "/request-" + std::to_string(n + 1) + ".bin")) ++n;
  return n;
}

// Compares whole lines, so a listener whose name merely begins with this one is not counted.
// Without an events file the answer is 0.
int HttpPeer::accepts(const std::string& listener) const {
  std::istringstream events(read_file(records_ + "/events"));
  std::string line;
  int n = 0;
  while (std::getline(events, line))
    if (line == "accept " + listener) ++n;
  return n;
}

Listener::Listener(int backlog) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at zero, so the system picks a free one, and getsockname then reads back
  // which.
  bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd_, backlog);
  socklen_t n = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
  port_ = ntohs(a.sin_port);
}

Listener::~Listener() { close(fd_); }

// Blocks until a client connects; the caller owns the returned descriptor.
int Listener::accept_one() { return accept(fd_, nullptr, nullptr); }

std::string closed_endpoint() {
  // The listener closes on return, after its endpoint has been read, so nothing of ours listens
  // there any more. The system may give the port to another socket later.
  Listener gone;
  return gone.endpoint();
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look after the deadline: a condition that came true during the final sleep still
  // counts, and a limit of zero still tests it once.
  return condition();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(path, ignored)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so sorting makes results comparable. A folder that cannot be
  // opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tstd::testing
