#include "app/VersionCheck.hpp"

#include "app/SoftOptions.hpp"
#include "common/MessageService.hpp"
#include "lang/StringTable.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tessivor::ui {

namespace {
// The answer is one short line; anything longer is not the version service.
constexpr qint64 kMaxAnswerBytes = 4096;
} // namespace

VersionCheck::VersionCheck(QObject* parent) : QObject(parent) {
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (reply_) reply_->abort(); // reported as a failed request
    });
}

void VersionCheck::start(const std::string& baseAddress) {
    cancel();
    timedOut_ = false;
    tooLong_ = false;
    const std::optional<std::string> url = app::versionRequestUrl(baseAddress);
    if (!url) {
        // Not a web address: the check fails like a request without network.
        finding_ = app::VersionFinding::NoService;
        noServiceText_ = qs(app::noServiceText(false, 0, lang::say(6263, {baseAddress})));
        QTimer::singleShot(0, this, [this] { emit finished(false); });
        return;
    }
    if (!network_) network_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(qs(*url))};
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    // No cookies are sent or kept, and the answer always comes from the network.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(timeoutMs);
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received <= kMaxAnswerBytes) return;
        tooLong_ = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    deadline_->start(timeoutMs);
}

void VersionCheck::cancel() {
    deadline_->stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void VersionCheck::onFinished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != reply_) return;
    reply_ = nullptr;
    deadline_->stop();
    finding_ = app::VersionFinding::NoService;
    noServiceText_.clear();
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray answer = reply->read(kMaxAnswerBytes);
        finding_ = app::versionFinding(std::string(answer.constData(), static_cast<std::size_t>(answer.size())));
        if (finding_ == app::VersionFinding::NoService) noServiceText_ = qs(app::noServiceText(false, 0, {}));
    } else {
        // A time-out of the transfer or of the whole request, an answer
        // too long to be the service's, or a failure.
        const bool timedOut = !tooLong_ && (timedOut_ || reply->error() == QNetworkReply::TimeoutError ||
                                            reply->error() == QNetworkReply::OperationCanceledError);
        noServiceText_ = qs(app::noServiceText(timedOut, (timeoutMs + 999) / 1000,
                                               tooLong_ ? std::string() : utf8(reply->errorString())));
    }
    emit finished(finding_ == app::VersionFinding::Newer);
}

} // namespace tessivor::ui
