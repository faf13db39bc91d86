#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tessivor::test {

// A one-answer HTTP server on 127.0.0.1 (a free port) for the version
// check: every request gets `status` and `body`, or no answer at all with
// `silent`. It records the last request and closes itself after
// `lifetimeMs` even if a test forgets it.
class LocalHttpServer : public QObject {
public:
    explicit LocalHttpServer(int lifetimeMs = 30000) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        QTimer::singleShot(lifetimeMs, this, [this] { server_.close(); });
    }
    ~LocalHttpServer() override { server_.close(); }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    int status = 200;
    QByteArray body;
    bool silent = false;
    QByteArray lastRequest;
    int requests = 0;

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            lastRequest.clear();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                lastRequest += socket->readAll();
                if (!lastRequest.contains("\r\n\r\n")) return;
                ++requests;
                if (silent) return;
                const QByteArray reason = status == 200 ? "OK" : "Error";
                socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                              "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
};

} // namespace tessivor::test
