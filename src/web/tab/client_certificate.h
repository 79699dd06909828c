#pragma once
// A site's request for a client certificate: the PKCS #12 file the user picks, opened with its
// passphrase, or a certificate kept in the keyring, and the sheet that asks which. The passphrase
// is wiped once the file is read and never kept; a file's certificate goes to the keyring only
// when the user asks to remember it.

#include <filesystem>
#include <memory>
#include <string>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "core/passwords/certificate_keyring.h"
#include "web/tab/sign_in.h"

namespace vesk::web {

struct ClientCertificate {
    std::shared_ptr<GTlsCertificate> certificate;  // with its private key; none when `error` says why
    std::string error;

    // Reads a PKCS #12 file (".p12", ".pfx") of at most `fileLimit` bytes; `passphrase` is wiped.
    static ClientCertificate fromPkcs12(const std::filesystem::path& file, std::string& passphrase);
    static constexpr std::uintmax_t fileLimit = 1u << 20;
    // The certificate and key a keyring item holds; `pem` is wiped.
    static ClientCertificate fromPem(const std::string& name, std::string& pem);

    // How the keyring names it: its SHA-256 fingerprint and its subject's common name.
    KeptCertificate kept() const;
    // The certificate and its private key in PEM, as the keyring keeps them; empty when the key
    // cannot be read out.
    std::string pem() const;
};

// The certificate sheet: a certificate of the keyring, or a file (Choose File…), its passphrase
// and "Remember in the keyring" (unless `mayRemember` is false, as in a private window, or no
// keyring answers); "Use Certificate" and "Cancel".
GtkWindow* presentCertificateSheet(GtkWindow* parent, const SignInRequest& request, SignIns::Answer answer,
                                   CertificateKeyring& keyring, bool mayRemember = true);

}  // namespace vesk::web
