/*
 * Builds the maker's web addresses from kMakerSite and opens them with the desktop's default
 * handler.
 */
#include "app/Links.hpp"

#include "app/Settings.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace tessivor::ui {

namespace {
const QString kSite = QString::fromLatin1(app::kMakerSite);
}

QString makerAddressText() { return QString(kSite).remove(QStringLiteral("https://")); }
QString makerHomePageUrl() { return kSite + QStringLiteral("/HOME/default.asp?frompg=RM48260"); }
QString makerDownloadUrl() { return kSite + QStringLiteral("/Home/download/download.asp#RX48260"); }
void openLink(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

} // namespace tessivor::ui
