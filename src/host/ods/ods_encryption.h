#pragma once

// Encrypted OpenDocument packages: a password-protected ods keeps its zip container and its
// manifest in the clear, and each of its parts deflated, then encrypted on its own, with a key
// that PBKDF2 derives from the password's start key and the part's own salt. The manifest names
// the algorithms of every part: AES-256-CBC with a SHA-256 start key (what LibreOffice writes
// since 3.4), or Blowfish-CFB with a SHA-1 start key (older writers). Parts are decrypted and
// inflated in memory only.

#include <QString>
#include <map>
#include <span>
#include <string>

#include "host/core/crypto.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

class OdsEncryption {
public:
    // The encrypted parts the package's manifest describes, none when it describes none. A
    // damaged manifest describes none: the parts are then read as they are.
    static OdsEncryption ofPackage(const ZipArchive& zip);

    bool encrypts(const std::string& part) const { return parts_.contains(part); }
    bool empty() const { return parts_.empty(); }

    // Finds the first of `passwords` that decrypts `part`, keeps it for reading the package's
    // other parts, and answers `part` as read() does. Throws HostError: Encrypted for an
    // encryption the host can't decrypt or when no password was given, WrongPassword when none
    // of them fits.
    PartBytes unlock(const ZipArchive& zip, const std::string& part,
                     std::span<const QString> passwords);

    // An encrypted part, decrypted and inflated with the password unlock() found, and held
    // against the workbook's memory budget. Throws HostError::Damaged for a part that doesn't
    // decrypt or inflate to the size the manifest gives.
    PartBytes read(const ZipArchive& zip, const std::string& part) const;

    // How much work one derivation of a part's key may take: Office-sized spin counts run into
    // seconds, and a manifest asking for more is refused rather than trying for minutes.
    static constexpr std::uint32_t kMaxIterations = 10'000'000;

private:
    enum class Algorithm { AesCbc, BlowfishCfb };
    // What the manifest says of one part.
    struct Part {
        std::uint64_t size = 0;  // inflated
        bool sized = false;
        Algorithm algorithm = Algorithm::AesCbc;
        crypto::Hash startKeyHash = crypto::Hash::Sha256;
        crypto::Hash checksumHash = crypto::Hash::Sha256;
        crypto::Bytes checksum;  // of the first 1024 decrypted bytes; empty when none is given
        crypto::Bytes iv, salt;
        std::uint32_t iterations = 0;
        std::size_t keySize = 0;
        QString unsupported;  // why the host can't decrypt it; empty when it can
    };
    class ManifestHandler;

    // The part's description; throws Encrypted when the host can't decrypt it.
    const Part& supported(const std::string& part) const;
    // The part's `encrypted` bytes decrypted with the password found and inflated.
    PartBytes decode(const ZipArchive& zip, const std::string& part,
                     const std::string& encrypted) const;
    // The part's bytes decrypted (still deflated) with the password `utf8`; false when they
    // don't decrypt or, with `checkOnly`, when the checksum of their start doesn't match.
    static bool decryptPart(const Part& part, std::span<const std::uint8_t> encrypted,
                            std::span<const std::uint8_t> utf8, bool checkOnly, crypto::Bytes& out);

    std::map<std::string, Part> parts_;
    crypto::SecretBytes password_;  // UTF-8 of the password found by unlock()
};

}  // namespace cellgrain::host
