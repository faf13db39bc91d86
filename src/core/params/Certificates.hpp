#pragma once
// The project's Certificates folder and the import of a certificate or key
// file picked by the user for one of the TLS name boxes.
#include "common/Dialogs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor::params {

// The question asked before a file of the same name in the folder is
// replaced (a row of the string table).
inline constexpr int kCertificateOverwriteQuestion = 6206;

// A "..." button of the TLS panel and the name box it fills.
struct CertificateButton {
    const char* button;
    const char* box;
};
inline constexpr CertificateButton kCertificateButtons[] = {
    {"Btn_TLS_Server_Cert", "E_TLS_Server_Cert"},
    {"Btn_TLS_CA_Cert", "E_TLS_CA_Cert"},
    {"Btn_TLS_Client_Cert", "E_TLS_Client_Cert"},
    {"Btn_TLS_Client_Cert_Key", "E_TLS_Client_Cert_Key"},
};

// `Certificates` directly in the project folder.
std::filesystem::path certificatesFolder(const std::filesystem::path& projectDir);

// The text the converter receives for the file `name` of the project's
// Certificates folder: the file's text (its byte-order mark decides UTF-8
// or UTF-16, else Windows-1252), every line ended by CR LF; `name` itself
// when `name` is empty, is not a bare file name or names no file there.
// Throws tessivor::Error naming it when the Certificates folder or that
// file is a symbolic link leading out of the project folder (nothing
// outside the project goes into an image), or when the file may be there
// but cannot be read.
std::string certificateText(const std::filesystem::path& projectDir, const std::string& name);

// Creates the folder (and missing parents) when it does not exist; throws
// tessivor::Error when it cannot be created.
void ensureCertificatesFolder(const std::filesystem::path& projectDir);

// Brings the file the user picked into the project's Certificates folder
// and returns the bare file name to put into the name box. Returns nothing
// (and changes nothing) when `chosen` is not an existing file, or when a
// file of that name is already in the folder and the user does not answer
// Yes to the overwrite question. A file picked from the folder itself is
// not copied and nothing is asked. The copy replaces the old file
// atomically and is readable by its owner only (the folder holds private
// keys); a failed copy, or a file of that name whose presence cannot be
// told, raises tessivor::Error. So does a Certificates folder, or an entry
// of it, that is a symbolic link leading out of the project: the copy would
// replace a file elsewhere.
std::optional<std::string> importCertificate(const std::filesystem::path& projectDir,
                                             const std::filesystem::path& chosen, Dialogs& dialogs);

} // namespace tessivor::params
