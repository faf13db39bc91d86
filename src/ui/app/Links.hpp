#pragma once
#include <QString>

namespace tessivor::ui {

// The maker's web pages. The paths, query and fragment are fixed; only the
// host is ours to choose.
QString makerAddressText(); // shown in link labels
QString makerHomePageUrl(); // /HOME/default.asp?frompg=RM48260
QString makerDownloadUrl(); // /Home/download/download.asp#RX48260
// Asks the desktop to open a web address.
void openLink(const QString& url);

} // namespace tessivor::ui
