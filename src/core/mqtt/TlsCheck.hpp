#pragma once
// The TLS side of the broker connection test: the certificate and key files
// of a project, the TLS context built from them, the handshake and the
// broker's certificate chain, all in words an engineer can act on.
#include "mqtt/BrokerCheck.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace tessivor::mqtt::tls {

struct ContextDeleter {
    void operator()(SSL_CTX* ctx) const;
};
using Context = std::unique_ptr<SSL_CTX, ContextDeleter>;

// The outcome of a check: empty `error` when it passed.
struct Outcome {
    std::string error;
    std::string message; // what passed, in one line
    std::vector<std::string> details;
    bool ok() const { return error.empty(); }
};

// Reads and checks the files the settings use (server certificate with
// server authentication on; client certificate, key and CA certificate with
// client authentication on) from `certificatesDir`, and builds the TLS
// context the converter's connection would use: the broker is verified
// against the server certificate file (its name or address included) when
// server authentication is on; the client certificate, its key and the CA
// certificate are sent when client authentication is on.
Outcome prepare(const ConnectionSettings& settings, const std::filesystem::path& certificatesDir, Context& context);

// The TLS handshake over the connected socket `fd` (left open, made
// non-blocking), within `deadline`; the broker's chain goes to `details`.
Outcome handshake(SSL_CTX* context, int fd, const ConnectionSettings& settings,
                  std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& cancelled,
                  bool& wasCancelled);

} // namespace tessivor::mqtt::tls
