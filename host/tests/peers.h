// The real programs the host's tests check against, run without a shell:
// minisign (key pairs and signatures), openssl (a test CA and a loopback
// certificate), zip and bsdtar (archives), and Node's https module serving
// on loopback (https_server.mjs).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_paths.h"

extern char** environ;

namespace peers {

namespace fs = std::filesystem;

// Runs argv[0] (looked up on PATH) in `cwd`; its exit status. Its stdout is
// kept in `output` when given, else dropped with its stderr.
inline int run(const std::vector<std::string>& argv, std::string* output = nullptr, const fs::path& cwd = {}) {
  int pipeFds[2] = {-1, -1};
  if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) ::close(pipeFds[1]);
  if (error != 0) throw std::runtime_error("cannot run " + argv[0]);
  if (output != nullptr) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void mustRun(const std::vector<std::string>& argv, const fs::path& cwd = {}) {
  if (run(argv, nullptr, cwd) != 0) throw std::runtime_error("failed: " + argv[0] + " " + argv[1]);
}

// The permission bits of a path, not following a link.
inline unsigned modeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto byte = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const unsigned n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// A minisign key pair made by the real program, without a password.
struct MinisignKeys {
  fs::path publicFile, secretFile;
  MinisignKeys(const fs::path& dir, const std::string& name)
      : publicFile(dir / (name + ".pub")), secretFile(dir / (name + ".key")) {
    mustRun({"minisign", "-G", "-W", "-f", "-p", publicFile.string(), "-s", secretFile.string()});
  }
  // The form the build setting takes: base64 of the public-key file.
  std::string setting() const { return base64(readFile(publicFile)); }
  // The signature file of `file` (pre-hashed unless `legacy`).
  std::string sign(const fs::path& file, bool legacy = false, const std::string& trusted = "") const {
    const auto sig = fs::path(file.string() + ".minisig");
    std::vector<std::string> argv{"minisign", "-S", "-s", secretFile.string(), "-m", file.string(), "-x", sig.string()};
    if (legacy) argv.push_back("-l");
    if (!trusted.empty()) argv.insert(argv.end(), {"-t", trusted});
    mustRun(argv);
    return readFile(sig);
  }
};

// A test CA and a certificate for 127.0.0.1 signed by it, made by openssl.
inline void makeCertificates(const fs::path& dir) {
  const auto p = [&](const char* name) { return (dir / name).string(); };
  mustRun({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
           "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "2", "-subj", "/CN=yazvil-test-ca", "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
  mustRun({"openssl", "req", "-x509", "-CA", p("ca.pem"), "-CAkey", p("ca.key"), "-newkey", "ec", "-pkeyopt",
           "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", p("server.key"), "-out", p("server.pem"), "-days",
           "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-addext",
           "basicConstraints=CA:FALSE"});
}

// https_server.mjs on a free loopback port, with its own CA; files it
// serves go in `files`.
class HttpsServer {
 public:
  HttpsServer() {
    fs::create_directories(files);
    makeCertificates(dir.path);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string script = yazvil::test::kTestServer, certs = dir.path.string(), served = files.string();
    std::vector<char*> args{const_cast<char*>("node"), const_cast<char*>(script.c_str()),
                            const_cast<char*>(certs.c_str()), const_cast<char*>(served.c_str()), nullptr};
    const int error = posix_spawnp(&pid_, "node", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) throw std::runtime_error("cannot start node");
    std::string line;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipeFds[0]);
    port = std::stoi(line);
  }
  ~HttpsServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
  std::string caFile() const { return (dir.path / "ca.pem").string(); }

  TempDir dir;
  fs::path files = dir.path / "files";
  int port = 0;

 private:
  pid_t pid_ = 0;
};

}  // namespace peers
