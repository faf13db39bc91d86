#include "app/Links.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace tessivor::ui {

namespace {
const QString kHost = QStringLiteral("www.nalvor.com");
}

QString makerAddressText() { return kHost; }
QString makerHomePageUrl() { return QStringLiteral("https://") + kHost + QStringLiteral("/HOME/default.asp?frompg=RM48260"); }
QString makerDownloadUrl() {
    return QStringLiteral("https://") + kHost + QStringLiteral("/Home/download/download.asp#RX48260");
}
void openLink(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

} // namespace tessivor::ui
