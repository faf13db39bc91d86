#pragma once
#include <QObject>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tessivor::ui {

// Asks the maker's version service whether a newer version exists, without
// blocking the window: start() returns at once and finished() reports the
// answer. A request that fails, answers with an error status or says
// nothing within the time-out counts as "no newer version".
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

    // The whole request, connection included, may take this long.
    int timeoutMs = 10000;

signals:
    void finished(bool newer);

private:
    void onFinished(QNetworkReply* reply);

    QNetworkAccessManager* network_ = nullptr; // created at the first check
    QNetworkReply* reply_ = nullptr;
    QTimer* deadline_ = nullptr;
};

} // namespace tessivor::ui
