#pragma once
#include "app/SoftOptions.hpp"

#include <QObject>
#include <QString>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tessivor::ui {

// Asks the maker's version service whether a newer version exists, without
// blocking the window: start() returns at once and finished() reports the
// answer. A request that fails, answers with an error status or says
// nothing within the time-out counts as "no newer version"; finding() then
// tells it apart from an answer that names no newer version.
class VersionCheck : public QObject {
    Q_OBJECT
public:
    explicit VersionCheck(QObject* parent = nullptr);

    // Starts a check of the service at `baseAddress` (see
    // app::versionRequestUrl); a check still running is dropped first and
    // reports nothing.
    void start(const std::string& baseAddress);
    // Drops a running check; it reports nothing.
    void cancel();
    bool running() const { return reply_ != nullptr; }
    // What the last check that finished found, and when it reached no
    // service, why (in words for the user).
    app::VersionFinding finding() const { return finding_; }
    const QString& noServiceText() const { return noServiceText_; }

    // The whole request, connection included, may take this long.
    int timeoutMs = 10000;

signals:
    void finished(bool newer);

private:
    void onFinished(QNetworkReply* reply);

    QNetworkAccessManager* network_ = nullptr; // created at the first check
    QNetworkReply* reply_ = nullptr;
    QTimer* deadline_ = nullptr;
    bool timedOut_ = false;
    bool tooLong_ = false;
    app::VersionFinding finding_ = app::VersionFinding::NoService;
    QString noServiceText_;
};

} // namespace tessivor::ui
