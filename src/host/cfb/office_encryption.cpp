/*
 * Opens an encrypted Office Open XML package held in a compound file. It reads the EncryptionInfo
 * stream and picks agile or standard encryption by its version. It then searches for a fitting
 * password through tryPasswords, offering the default password beside the given ones, and decrypts
 * EncryptedPackage with the key that fitted. The scheme object carries the header's salt and
 * rounds from keyFor() to decryptPackage().
 */
#include "host/cfb/office_encryption.h"

#include "host/cfb/agile_encryption.h"
#include "host/cfb/standard_encryption.h"
#include "host/core/bytes.h"
#include "host/core/host_error.h"
#include "host/core/password_search.h"

namespace cellgrain::host::cfb {

std::vector<std::uint8_t> decryptOfficePackage(const CompoundFile& file,
                                               std::span<const QString> passwords,
                                               const std::function<void()>& fileRead) {
    if (!file.hasStream(u"EncryptionInfo")) {
        throw HostError(HostError::Kind::Encrypted,
                        "it is an encrypted Office Open XML workbook without its encryption "
                        "header");
    }
    const std::vector<std::uint8_t> info = file.readStream(u"EncryptionInfo");
    // Both version words need the first 4 bytes; a header this short is refused before either
    // scheme parses it.
    if (info.size() < 8) {
        throw HostError(HostError::Kind::Encrypted, "its encryption header is cut short");
    }
    // MS-OFFCRYPTO 2.3.4.5, 2.3.4.6, 2.3.4.10: the version tells the scheme.
    const std::uint16_t major = le16(info, 0);
    const std::uint16_t minor = le16(info, 2);
    std::unique_ptr<PackageEncryption> scheme;
    // 4.4 is agile encryption, and 2.2, 3.2 and 4.2 are standard encryption; any other pair, such
    // as 4.3, is refused with its version in the message.
    if (major == 4 && minor == 4) {
        scheme = agileEncryption(info);
    } else if (major >= 2 && major <= 4 && minor == 2) {
        scheme = standardEncryption(info);
    } else {
        throw HostError(HostError::Kind::Encrypted,
                        QString("it uses an encryption the host doesn't decrypt (version %1.%2)")
                            .arg(major)
                            .arg(minor));
    }

    crypto::SecretBytes key;
    const QString byDefault = QString::fromUtf16(kDefaultPassword);
    // Each try overwrites `key`, so when tryPasswords stops on a fit, `key` holds that password's
    // key; an empty key means it did not fit.
    const auto fits = [&](const QString& password) {
        key = scheme->keyFor(password);
        return !key.empty();
    };
    // A try costs its stretching and a round for each of the few hashes after it.
    if (!tryPasswords(passwords, &byDefault, kMaxPasswordLength,
                      std::uint64_t(scheme->rounds()) + 4, scheme->rounds(), fits)) {
        // The flag says whether any passwords were given, which decides between the refusals the
        // header describes.
        throw HostError::needsPassword("it is an Office Open XML workbook protected by a password",
                                       !passwords.empty());
    }
    // A stream lying in order is decrypted from the file's own bytes with no copy, and fileRead is
    // not called on this path.
    if (const auto inPlace = file.viewStream(u"EncryptedPackage")) {
        return scheme->decryptPackage(key, *inPlace);
    }
    const std::vector<std::uint8_t> encrypted = file.readStream(u"EncryptedPackage");
    // From here only the copy is used, so the owner may free the file's bytes before decryption
    // allocates the plain package.
    if (fileRead) fileRead();
    return scheme->decryptPackage(key, encrypted);
}

}  // namespace cellgrain::host::cfb
