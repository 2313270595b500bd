/*
 * Tests a PEM certificate and key and names the one at fault. CheckTlsPair runs three tests in
 * order and returns the first problem it meets: the certificate list parses, the key parses
 * without a passphrase, then GnuTLS loads both into throwaway credentials. By the last test each
 * half has already been read on its own, so what fails there concerns the two together. An empty
 * optional means that no problem was found.
 */
#include "tls_pair.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

namespace {

// Borrows the string's bytes without a copy, so the string must outlive the datum. The cast is
// needed because the field is a non-const pointer.
gnutls_datum_t Datum(const std::string& pem)
{
    return {reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())), static_cast<unsigned>(pem.size())};
}

bool Holds(const std::string& pem, const char* what)
{
    return pem.find(what) != std::string::npos;
}

std::optional<TTlsProblem> CertificateProblem(const std::string& certPem, const std::string& keyPem)
{
    const gnutls_datum_t datum = Datum(certPem);
    gnutls_x509_crt_t* list = nullptr;
    unsigned count = 0;
    if (gnutls_x509_crt_list_import2(&list, &count, &datum, GNUTLS_X509_FMT_PEM, 0) < 0 || count == 0) {
        // The hint about a swap needs the wrong label in both texts; one wrong text alone gets the
        // general message.
        if (Holds(certPem, "PRIVATE KEY") && Holds(keyPem, "CERTIFICATE"))
            return TTlsProblem{TTlsProblem::TFile::Certificate,
                               "holds a private key, not a certificate: are the certificate and the key swapped?"};
        return TTlsProblem{TTlsProblem::TFile::Certificate, "holds no certificate that can be read"};
    }
    // The library allocated the list, so each certificate is released first and then the array
    // that held them.
    for (unsigned i = 0; i < count; ++i)
        gnutls_x509_crt_deinit(list[i]);
    gnutls_free(list);
    return std::nullopt;
}

std::optional<TTlsProblem> KeyProblem(const std::string& keyPem)
{
    const TTlsProblem encrypted{TTlsProblem::TFile::Key,
                                "is encrypted, and the service cannot ask for its passphrase: give it a key "
                                "without one (openssl pkey -in KEY -out PLAIN-KEY)"};
    // This word stands in the PKCS #8 label as well as in the older Proc-Type header, so both
    // forms are caught before parsing.
    if (Holds(keyPem, "ENCRYPTED"))
        return encrypted;
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_privkey_init(&key);
    const gnutls_datum_t datum = Datum(keyPem);
    const int imported = gnutls_x509_privkey_import2(key, &datum, GNUTLS_X509_FMT_PEM, nullptr, 0);
    gnutls_x509_privkey_deinit(key);
    if (imported == GNUTLS_E_DECRYPTION_FAILED)
        return encrypted;
    if (imported < 0)
        return TTlsProblem{TTlsProblem::TFile::Key, "holds no private key that can be read"};
    return std::nullopt;
}

}  // namespace

std::optional<TTlsProblem> CheckTlsPair(const std::string& certPem, const std::string& keyPem)
{
    if (auto problem = CertificateProblem(certPem, keyPem))
        return problem;
    if (auto problem = KeyProblem(keyPem))
        return problem;
    // The library's own test of the two together, as the server makes them.
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_certificate_allocate_credentials(&credentials);
    const gnutls_datum_t cert = Datum(certPem);
    const gnutls_datum_t key = Datum(keyPem);
    const int set = gnutls_certificate_set_x509_key_mem2(credentials, &cert, &key, GNUTLS_X509_FMT_PEM, nullptr, 0);
    // Freed before the result is judged, so that none of the returns below has to do it.
    gnutls_certificate_free_credentials(credentials);
    if (set == GNUTLS_E_CERTIFICATE_KEY_MISMATCH)
        return TTlsProblem{TTlsProblem::TFile::Key, "is not the key of that certificate"};
    if (set < 0)
        return TTlsProblem{TTlsProblem::TFile::Key,
                           std::string("cannot be used with the certificate: ") + gnutls_strerror(set)};
    return std::nullopt;
}
