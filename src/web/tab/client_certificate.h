#pragma once
// A site's request for a client certificate: the PKCS #12 file the user picks, opened with its
// passphrase, and the sheet that asks for both. The passphrase is wiped once the file is read and
// never kept.

#include <filesystem>
#include <memory>
#include <string>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "web/tab/sign_in.h"

namespace vesk::web {

struct ClientCertificate {
    std::shared_ptr<GTlsCertificate> certificate;  // with its private key; none when `error` says why
    std::string error;

    // Reads a PKCS #12 file (".p12", ".pfx") of at most `fileLimit` bytes; `passphrase` is wiped.
    static ClientCertificate fromPkcs12(const std::filesystem::path& file, std::string& passphrase);
    static constexpr std::uintmax_t fileLimit = 1u << 20;
};

// The certificate sheet: the file (Choose File…), its passphrase, "Use Certificate" and "Cancel".
GtkWindow* presentCertificateSheet(GtkWindow* parent, const SignInRequest& request, SignIns::Answer answer);

}  // namespace vesk::web
