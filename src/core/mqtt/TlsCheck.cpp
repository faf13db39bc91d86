/*
 * Checks the certificate and key files that the TLS settings name, builds an OpenSSL client
 * context from them, and runs the TLS handshake on a socket that is already connected, turning
 * each failure into a message for the engineer. prepare() must succeed first, and its Context is
 * then passed to handshake(). During a handshake, a VerifyRecord on the stack is reached through
 * an SSL ex-data slot. The verify callback writes the first chain error into it, and the
 * new-session callback writes whether a ticket arrived. handshake() reads the record afterwards to
 * pick its message.
 */
#include "mqtt/TlsCheck.hpp"

#include "mqtt/CheckTexts.hpp"
#include "params/Certificates.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace tessivor::mqtt::tls {

namespace fs = std::filesystem;
using texts::say;
using Clock = std::chrono::steady_clock;

void ContextDeleter::operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }

namespace {

struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Deleter>;
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

// Takes the newest queued OpenSSL error as text, then empties the queue so that a later check does
// not see stale errors; returns empty if nothing was queued.
std::string lastSslError() {
    const unsigned long e = ERR_peek_last_error();
    char buf[256] = {};
    if (e != 0) ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return e != 0 ? std::string(buf) : std::string();
}

// "2026-12-13 02:54 UTC"
std::string timeText(const ASN1_TIME* t) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return "?";
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}

std::string nameText(const X509_NAME* name) {
    if (!name) return "?";
    Bio bio(BIO_new(BIO_s_mem()));
    // ESC_MSB is removed from the one-line flags so that bytes with the high bit set are printed
    // as they are rather than escaped.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

// The DNS names and IP addresses of the certificate's subjectAltName.
std::string altNames(X509* cert) {
    std::string out;
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    // A certificate without a subjectAltName extension gives "none", as does one whose entries are
    // neither DNS names nor IP addresses.
    if (!names) return "none";
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* gn = sk_GENERAL_NAME_value(names, i);
        std::string one;
        if (gn->type == GEN_DNS) {
            const ASN1_STRING* s = gn->d.dNSName;
            one = "DNS:" + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                       static_cast<std::size_t>(ASN1_STRING_length(s)));
        } else if (gn->type == GEN_IPADD) {
            const ASN1_OCTET_STRING* s = gn->d.iPAddress;
            char buf[INET6_ADDRSTRLEN] = {};
            // Four bytes are an IPv4 address and sixteen are IPv6; with any other length the
            // buffer stays empty and the entry reads "IP:".
            if (ASN1_STRING_length(s) == 4)
                inet_ntop(AF_INET, ASN1_STRING_get0_data(s), buf, sizeof buf);
            else if (ASN1_STRING_length(s) == 16)
                inet_ntop(AF_INET6, ASN1_STRING_get0_data(s), buf, sizeof buf);
            one = std::string("IP:") + buf;
        }
        if (one.empty()) continue;
        if (!out.empty()) out += ", ";
        out += one;
    }
    GENERAL_NAMES_free(names);
    return out.empty() ? "none" : out;
}

std::string subjectText(X509* cert) { return nameText(X509_get_subject_name(cert)); }

void describeCertificate(X509* cert, int index, std::vector<std::string>& details) {
    details.push_back(say(texts::TlsChainCert, {std::to_string(index), subjectText(cert)}));
    details.push_back(say(texts::TlsChainIssuer, {nameText(X509_get_issuer_name(cert))}));
    details.push_back(say(texts::TlsChainNames, {altNames(cert)}));
    details.push_back(
        say(texts::TlsChainValidity, {timeText(X509_get0_notBefore(cert)), timeText(X509_get0_notAfter(cert))}));
}

// The file `name` of the Certificates folder, or an error naming what is
// wrong with the name.
std::string locate(const fs::path& dir, const std::string& name, fs::path& file) {
    // Only a bare name is accepted: a name with a slash, such as "../key.pem", is refused here
    // before anything is opened.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return say(texts::FilesNotBareName, {name});
    file = dir / name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return say(texts::FilesMissing, {name});
    // Nothing outside the project is read, as when the image is built.
    const fs::path project = fs::weakly_canonical(dir.parent_path(), ec);
    const fs::path real = fs::weakly_canonical(file, ec);
    if (ec) return say(texts::FilesMissing, {name});
    // The trailing slash stops a sibling folder whose name starts with the project's name from
    // passing the prefix test.
    const std::string p = project.string() + "/";
    if (real.string().compare(0, p.size(), p) != 0) return say(texts::FilesOutsideProject, {name});
    return {};
}

// The file's text as the converter receives it in its image, not the
// file's bytes.
std::string converterText(const fs::path& dir, const std::string& name, std::string& error) {
    try {
        return params::certificateText(dir.parent_path(), name);
    } catch (const std::exception& e) {
        error = e.what();
        return {};
    }
}

std::string loadCertificates(const fs::path& dir, const std::string& name, std::vector<Cert>& certs) {
    fs::path file;
    if (std::string e = locate(dir, name, file); !e.empty()) return e;
    std::string error;
    const std::string bytes = converterText(dir, name, error);
    if (!error.empty()) return error;
    Bio bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(x);
    ERR_clear_error();
    if (certs.empty()) return say(texts::FilesNoCertificate, {name});
    return {};
}

// Lets loadKey tell whether the key was encrypted: OpenSSL only calls the callback when it needs a
// password.
struct PasswordState {
    const std::string* password;
    bool asked = false;
};

int passwordCallback(char* buf, int size, int /*rwflag*/, void* user) {
    auto* state = static_cast<PasswordState*>(user);
    state->asked = true;
    const std::string& pw = *state->password;
    // Returning -1 makes the key read fail. This happens when the password is empty or does not
    // fit the buffer OpenSSL offers.
    if (pw.empty() || static_cast<int>(pw.size()) > size) return -1;
    std::memcpy(buf, pw.data(), pw.size());
    return static_cast<int>(pw.size());
}

std::string loadKey(const fs::path& dir, const std::string& name, const std::string& password, Key& key) {
    fs::path file;
    if (std::string e = locate(dir, name, file); !e.empty()) return e;
    std::string error;
    const std::string bytes = converterText(dir, name, error);
    if (!error.empty()) return error;
    Bio bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    PasswordState state{&password};
    key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, passwordCallback, &state));
    ERR_clear_error();
    if (key) return {};
    // If the password was asked for and none was set, the message asks for one; if one was given,
    // the key read failed with it and the message says it is wrong. If it was never asked for, the
    // file holds no readable key.
    if (state.asked) return say(password.empty() ? texts::FilesNoPassword : texts::FilesWrongPassword, {name});
    return say(texts::FilesNoKey, {name});
}

std::string checkValidity(const std::vector<Cert>& certs, const std::string& file, std::vector<std::string>& details) {
    for (const Cert& c : certs) {
        // A negative comparison means notAfter lies before now; the first certificate that is out
        // of date ends the check with its subject and date.
        if (X509_cmp_current_time(X509_get0_notAfter(c.get())) < 0)
            return say(texts::FilesExpired, {subjectText(c.get()), file, timeText(X509_get0_notAfter(c.get()))});
        if (X509_cmp_current_time(X509_get0_notBefore(c.get())) > 0)
            return say(texts::FilesNotYetValid, {subjectText(c.get()), file, timeText(X509_get0_notBefore(c.get()))});
        details.push_back(say(texts::FilesDetail, {file, subjectText(c.get()), timeText(X509_get0_notAfter(c.get()))}));
    }
    return {};
}

bool isIpAddress(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// What the verification of one handshake found: its first error, and the
// certificate it concerned.
struct VerifyRecord {
    int error = X509_V_OK;
    std::string subject, issuer, names, notBefore, notAfter;
    bool ticket = false; // the broker sent a session ticket
};

// Where a handshake of this test keeps its VerifyRecord; connections made
// by others from the same context carry none.
int recordIndex() {
    // The slot is reserved once, on first use, and shared by every handshake; only handshake()
    // stores a record in it.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}
VerifyRecord* recordOf(SSL* ssl) {
    return ssl ? static_cast<VerifyRecord*>(SSL_get_ex_data(ssl, recordIndex())) : nullptr;
}

int verifyCallback(int ok, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    VerifyRecord* record = recordOf(ssl);
    // Only the first failure is kept, so the message names the deepest problem OpenSSL met rather
    // than the errors that follow it.
    if (!ok && record && record->error == X509_V_OK) {
        record->error = X509_STORE_CTX_get_error(store);
        if (X509* cert = X509_STORE_CTX_get_current_cert(store)) {
            record->subject = subjectText(cert);
            record->issuer = nameText(X509_get_issuer_name(cert));
            record->names = altNames(cert);
            record->notBefore = timeText(X509_get0_notBefore(cert));
            record->notAfter = timeText(X509_get0_notAfter(cert));
        }
    }
    // Returning ok unchanged leaves the verdict with OpenSSL, so a failed check still ends the
    // handshake.
    return ok;
}

std::string verifyMessage(const VerifyRecord& r, const ConnectionSettings& s) {
    switch (r.error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    // The chain did not lead to a certificate in the trusted file, so the message names that file
    // and the issuer the broker's certificate claims.
    case X509_V_ERR_CERT_SIGNATURE_FAILURE: return say(texts::TlsUnknownCa, {s.serverCertificate, r.issuer});
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return say(texts::TlsNameMismatch, {s.server, r.names});
    case X509_V_ERR_CERT_HAS_EXPIRED: return say(texts::TlsExpired, {r.subject, r.notAfter});
    case X509_V_ERR_CERT_NOT_YET_VALID: return say(texts::TlsNotYetValid, {r.subject, r.notBefore});
    default: return say(texts::TlsNotAccepted, {X509_verify_cert_error_string(r.error)});
    }
}

// A failure reported by the broker's alert or the record layer, in words.
std::string handshakeFailure(unsigned long err, const ConnectionSettings& s) {
    const int reason = ERR_GET_REASON(err);
    char buf[256] = {};
    ERR_error_string_n(err, buf, sizeof buf);
    const char* why = ERR_reason_error_string(err);
    const std::string reasonText = why ? why : buf;
    switch (reason) {
    // An unknown-CA alert from the broker means it does not trust the issuer of our client
    // certificate, which is named only when one is configured.
    case SSL_R_TLSV1_ALERT_UNKNOWN_CA:
        if (s.clientAuth) return say(texts::TlsClientUnknownCa, {s.clientCertificate, reasonText});
        return say(texts::TlsClientRejected, {reasonText});
    case SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED:
        if (!s.clientAuth) return say(texts::TlsClientRequired, {reasonText});
        return say(texts::TlsClientRejected, {reasonText});
    case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
    case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
    case SSL_R_TLSV1_ALERT_ACCESS_DENIED:
    case SSL_R_TLSV1_ALERT_DECRYPT_ERROR: return say(texts::TlsClientRejected, {reasonText});
    // These record-layer errors mean the bytes that came back were not TLS, for example a plain
    // MQTT port reached with TLS on.
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
    case SSL_R_UNKNOWN_PROTOCOL: return say(texts::TlsNotTls, {reasonText});
    case SSL_R_UNEXPECTED_EOF_WHILE_READING: return say(texts::TlsClosed);
    default: return say(texts::TlsFailed, {reasonText});
    }
}

// Waits until `fd` is ready for what OpenSSL asked for, in slices that
// notice a cancel; false when the deadline passed or the test was cancelled.
bool waitFor(int fd, int sslError, Clock::time_point deadline, const std::atomic<bool>& cancelled) {
    while (!cancelled) {
        // Polls in slices of at most 100 ms so that a cancel is noticed. For example, 250 ms left
        // gives waits of 100, 100 and 50 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (n > 0) return true;
    }
    return false;
}

std::string seconds(Clock::time_point start, Clock::time_point deadline) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - start).count();
    // Rounds up to whole seconds: a span of 4200 ms gives (4200 + 999) / 1000 = 5.
    return std::to_string((ms + 999) / 1000);
}

int newSession(SSL* ssl, SSL_SESSION*) {
    if (VerifyRecord* record = recordOf(ssl)) record->ticket = true;
    // Returning 0 tells OpenSSL the callback did not take the session; the callback is there only
    // to flag that a ticket arrived.
    return 0; // not kept
}

} // namespace

Outcome prepare(const ConnectionSettings& s, const fs::path& dir, Context& context) {
    Outcome out;
    // With TLS off there is nothing to load, and the context is left untouched.
    if (!s.tls) {
        out.message = say(texts::FilesTlsOff);
        return out;
    }
    std::vector<Cert> trust, client, ca;
    Key key;
    if (s.serverAuth) {
        if (s.serverCertificate.empty()) return {say(texts::FilesNoServerCert), {}, {}};
        // Files are checked in a fixed order (trust file, client certificate, CA file, then the
        // key), and the first problem ends prepare() with only its message.
        if (auto e = loadCertificates(dir, s.serverCertificate, trust); !e.empty()) return {e, {}, {}};
        if (auto e = checkValidity(trust, s.serverCertificate, out.details); !e.empty()) return {e, {}, {}};
    }
    if (s.clientAuth) {
        if (s.clientCertificate.empty()) return {say(texts::FilesNoClientCert), {}, {}};
        if (s.clientKey.empty()) return {say(texts::FilesNoClientKey), {}, {}};
        if (auto e = loadCertificates(dir, s.clientCertificate, client); !e.empty()) return {e, {}, {}};
        if (auto e = checkValidity(client, s.clientCertificate, out.details); !e.empty()) return {e, {}, {}};
        if (!s.caCertificate.empty()) {
            if (auto e = loadCertificates(dir, s.caCertificate, ca); !e.empty()) return {e, {}, {}};
            if (auto e = checkValidity(ca, s.caCertificate, out.details); !e.empty()) return {e, {}, {}};
        }
        if (auto e = loadKey(dir, s.clientKey, s.keyPassword, key); !e.empty()) return {e, {}, {}};
        // loadCertificates returned at least one certificate, so front() exists; the key must
        // match the first certificate in the client file.
        if (X509_check_private_key(client.front().get(), key.get()) != 1) {
            ERR_clear_error();
            return {say(texts::FilesKeyMismatch, {s.clientKey, s.clientCertificate}), {}, {}};
        }
    }

    Context ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) return {say(texts::TlsFailed, {lastSslError()}), {}, {}};
    // Sessions are reported to the callback but never stored, so each handshake starts fresh.
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx.get(), newSession);
    if (s.serverAuth) {
        X509_STORE* store = SSL_CTX_get_cert_store(ctx.get());
        for (const Cert& c : trust) X509_STORE_add_cert(store, c.get());
        X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx.get());
        // An address in the server setting is matched against the certificate's IP entries, and a
        // name against its DNS names.
        if (isIpAddress(s.server)) {
            X509_VERIFY_PARAM_set1_ip_asc(param, s.server.c_str());
        } else {
            // A wildcard must fill a whole label: "*.example.org" matches, but "mq*.example.org"
            // does not.
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            X509_VERIFY_PARAM_set1_host(param, s.server.c_str(), 0);
        }
        SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, verifyCallback);
    } else {
        SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    }
    if (s.clientAuth) {
        if (SSL_CTX_use_certificate(ctx.get(), client.front().get()) != 1 ||
            SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1)
            return {say(texts::TlsFailed, {lastSslError()}), {}, {}};
        // The client file's further certificates and then the CA file are sent as the chain after
        // the leaf.
        for (std::size_t i = 1; i < client.size(); ++i) SSL_CTX_add1_chain_cert(ctx.get(), client[i].get());
        for (const Cert& c : ca) SSL_CTX_add1_chain_cert(ctx.get(), c.get());
    }
    ERR_clear_error();
    context = std::move(ctx);
    out.message = say(texts::FilesOk);
    return out;
}

Outcome handshake(SSL_CTX* context, int fd, const ConnectionSettings& s, Clock::time_point deadline,
                  const std::atomic<bool>& cancelled, bool& wasCancelled) {
    const Clock::time_point start = Clock::now();
    wasCancelled = false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct SslDeleter {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    std::unique_ptr<SSL, SslDeleter> ssl(SSL_new(context));
    if (!ssl) return {say(texts::TlsFailed, {lastSslError()}), {}, {}};
    VerifyRecord record;
    // The record lives on this stack frame; the callbacks reach it only while this handshake runs.
    SSL_set_ex_data(ssl.get(), recordIndex(), &record);
    SSL_set_fd(ssl.get(), fd);
    // SNI is sent only for names, because TLS does not allow an IP address as the server name.
    if (!isIpAddress(s.server)) SSL_set_tlsext_host_name(ssl.get(), s.server.c_str());
    ERR_clear_error();

    Outcome out;
    const auto chain = [&] {
        if (STACK_OF(X509)* peer = SSL_get_peer_cert_chain(ssl.get()))
            for (int i = 0; i < sk_X509_num(peer); ++i) describeCertificate(sk_X509_value(peer, i), i, out.details);
    };
    for (;;) {
        const int rc = SSL_connect(ssl.get());
        if (rc == 1) break;
        const int err = SSL_get_error(ssl.get(), rc);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
            if (waitFor(fd, err, deadline, cancelled)) continue;
            if (cancelled) {
                wasCancelled = true;
                out.error = say(texts::Cancelled);
            } else {
                out.error = say(texts::TlsTimeout, {seconds(start, deadline)});
            }
            return out;
        }
        chain();
        const unsigned long e = ERR_peek_last_error();
        // The causes are tried in order: a chain verification error, then a broker that sent no
        // bytes at all, then a queued OpenSSL error, and otherwise a closed connection.
        if (record.error != X509_V_OK)
            out.error = verifyMessage(record, s);
        else if (BIO_number_read(SSL_get_rbio(ssl.get())) == 0)
            out.error = say(texts::TlsNotTls, {say(texts::TlsNoAnswer)});
        else if (e != 0)
            out.error = handshakeFailure(e, s);
        else
            out.error = say(texts::TlsClosed);
        ERR_clear_error();
        return out;
    }
    // The broker's chain is listed in the details on success as well as on failure.
    chain();

    // With TLS 1.3 the broker judges the client's certificate after the
    // client has finished its part: wait for its verdict (a session ticket
    // or an alert) before calling the handshake done.
    if (SSL_version(ssl.get()) >= TLS1_3_VERSION) {
        // Waits at most 1.5 s, or less if the stage's deadline is nearer.
        const Clock::time_point verdict = std::min(deadline, Clock::now() + std::chrono::milliseconds(1500));
        char byte;
        // The ticket flag is set by newSession from inside SSL_read, which ends the loop.
        while (!record.ticket) {
            const int rc = SSL_read(ssl.get(), &byte, 1);
            // Application data from the broker also counts as acceptance.
            if (rc > 0) break;
            const int err = SSL_get_error(ssl.get(), rc);
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
                if (waitFor(fd, err, verdict, cancelled)) continue;
                if (cancelled) {
                    wasCancelled = true;
                    out.error = say(texts::Cancelled);
                    return out;
                }
                // Silence until the wait ends is taken as acceptance, and the handshake is
                // reported as passed.
                break; // no verdict: the broker waits for the client
            }
            const unsigned long e = ERR_peek_last_error();
            out.error = e != 0 ? handshakeFailure(e, s) : say(texts::TlsClosed);
            ERR_clear_error();
            return out;
        }
    }
    const std::string protocol = std::string(SSL_get_version(ssl.get())) + ", " + SSL_get_cipher_name(ssl.get());
    // Without server authentication the handshake passes, but the message says the broker's
    // certificate was not checked.
    out.message = say(s.serverAuth ? texts::TlsTrusted : texts::TlsNotChecked, {protocol});
    // Close the TLS session politely; the socket is the caller's.
    SSL_shutdown(ssl.get());
    ERR_clear_error();
    return out;
}

} // namespace tessivor::mqtt::tls
