/*
 * Reads the package manifest into one description per encrypted part, then decrypts and inflates
 * those parts in memory. ofPackage streams META-INF/manifest.xml through ManifestHandler, which
 * fills parts_ and records on a part the first reason it can't be decrypted. unlock has to run
 * before read: it tries the passwords against one part and keeps the one that fits in password_,
 * which read and decode then use for the other parts. decode runs decryptPart (start key, PBKDF2,
 * cipher, padding and checksum) and inflates the result to the size the manifest gives, charging
 * the bytes it holds to the zip's memory budget.
 */
#include "host/ods/ods_encryption.h"

#include <libdeflate.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "host/core/host_error.h"
#include "host/core/part_buffer.h"
#include "host/core/password_search.h"
#include "host/core/read_stop.h"
#include "host/core/xml_stream.h"
#include "host/zip/xml_part.h"

namespace cellgrain::host {

namespace {

// The prefix that, joined to a short name such as "sha1-1k" or "pbkdf2", gives the ODF 1.2 address
// of an algorithm.
constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#";
constexpr std::size_t kChecksummed = 1024;  // the checksum covers the first 1 KiB decrypted

// Each name the manifest's attributes give an algorithm by, written either way: the short names
// of OpenOffice.org 2 and the addresses of ODF 1.2.
bool named(std::string_view value, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), value) != names.end();
}

// Only ever clears `ok`, on a decoding error, and never sets it, so several attributes can share
// one validity flag; the bytes decoded are returned either way.
crypto::Bytes fromBase64(std::string_view text, bool& ok) {
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    ok = ok && decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
    return crypto::Bytes(decoded.decoded.begin(), decoded.decoded.end());
}

// At most 19 digits, so the value stays below 10^19 and can't overflow a 64-bit count (whose limit
// is about 1.8 x 10^19); empty text, a sign or any other non-digit gives false, with `out`
// possibly partly written.
bool parseCount(std::string_view text, std::uint64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    out = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// A view over the string's own bytes, valid only while that string lives and is unchanged.
std::span<const std::uint8_t> asBytes(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Takes a document's elements and texts only to have expat check that it is well formed.
class XmlWellFormed final : public XmlStream::Handler {
public:
    void startElement(std::string_view, const char**) override {}
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}
};

// Deleter for the unique_ptr in decode, so the decompressor is freed on every return and throw.
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

// Collects the encryption data of each part from META-INF/manifest.xml.
class OdsEncryption::ManifestHandler : public XmlStream::Handler {
public:
    // Keeps a reference to the map it fills, so that map must outlive the handler.
    explicit ManifestHandler(std::map<std::string, Part>& parts) : parts_(parts) {}

    // A file-entry records the path and size for the encryption-data that follows it;
    // encryption-data makes the part, and its children (algorithm, start-key-generation,
    // key-derivation) fill it through part_ until endElement clears part_.
    void startElement(std::string_view name, const char** attrs) override {
        const ExpatAttributes at{attrs};
        if (name == "file-entry") {
            path_ = std::string(at["full-path"]);
            std::uint64_t size = 0;
            // A missing or non-decimal size leaves sizeGiven_ false and size_ 0; decode later
            // refuses such a part.
            sizeGiven_ = parseCount(at["size"], size);
            size_ = size;
            return;
        }
        if (name == "encryption-data") {
            Part& part = parts_[path_];
            part.size = size_;
            part.sized = sizeGiven_;
            part_ = &part;
            const std::string_view type = at["checksum-type"];
            // A null view means the attribute is absent, which is taken as SHA-1 over the first 1
            // KiB.
            if (type.data() == nullptr ||
                named(type, {"SHA1/1K", std::string(kManifestNs) + "sha1-1k"})) {
                part.checksumHash = crypto::Hash::Sha1;
            } else if (named(type, {std::string(kManifestNs) + "sha256-1k"})) {
                part.checksumHash = crypto::Hash::Sha256;
            } else {
                unsupported("a checksum the host doesn't compute");
            }
            if (const std::string_view sum = at["checksum"]; sum.data() != nullptr) {
                part.checksum = fromBase64(sum, valid_);
            }
            // The start key is SHA-1 unless the manifest names another (ODF 1.2).
            part.startKeyHash = crypto::Hash::Sha1;
            return;
        }
        // Children outside an encryption-data describe no part and are ignored.
        if (part_ == nullptr) return;
        if (name == "algorithm") {
            const std::string_view algorithm = at["algorithm-name"];
            if (named(algorithm, {"Blowfish CFB",
                                  "urn:oasis:names:tc:opendocument:xmlns:"
                                  "manifest:1.0#blowfish"})) {
                part_->algorithm = Algorithm::BlowfishCfb;
            } else if (named(algorithm, {"http://www.w3.org/2001/04/xmlenc#aes256-cbc"})) {
                part_->algorithm = Algorithm::AesCbc;
                aesKeySize_ = 32;
            } else if (named(algorithm, {"http://www.w3.org/2001/04/xmlenc#aes192-cbc"})) {
                part_->algorithm = Algorithm::AesCbc;
                aesKeySize_ = 24;
            } else if (named(algorithm, {"http://www.w3.org/2001/04/xmlenc#aes128-cbc"})) {
                part_->algorithm = Algorithm::AesCbc;
                aesKeySize_ = 16;
            } else {
                unsupported("a cipher the host doesn't decrypt");
            }
            part_->iv = fromBase64(at["initialisation-vector"], valid_);
        } else if (name == "start-key-generation") {
            const std::string_view hash = at["start-key-generation-name"];
            if (named(hash, {"SHA1", "http://www.w3.org/2000/09/xmldsig#sha1"})) {
                part_->startKeyHash = crypto::Hash::Sha1;
            } else if (named(hash, {"SHA256", "http://www.w3.org/2000/09/xmldsig#sha256",
                                    "http://www.w3.org/2001/04/xmlenc#sha256"})) {
                part_->startKeyHash = crypto::Hash::Sha256;
            } else {
                unsupported("a start key the host doesn't derive");
            }
        } else if (name == "key-derivation") {
            if (!named(at["key-derivation-name"],
                       {"PBKDF2", std::string(kManifestNs) + "pbkdf2"})) {
                unsupported("a key derivation the host doesn't do");
            }
            // Without a key-size attribute the key is 16 bytes; an AES-256 part that omits it
            // therefore gets 16 against aesKeySize_ 32 and is marked wrongly described at the
            // part's end.
            std::uint64_t iterations = 0, keySize = 16;
            valid_ = valid_ && parseCount(at["iteration-count"], iterations);
            if (at["key-size"].data() != nullptr)
                valid_ = valid_ && parseCount(at["key-size"], keySize);
            // Counts above the cap mark the part unsupported; the clamp keeps the narrowing to 32
            // bits in range.
            if (iterations > kMaxIterations)
                unsupported("more rounds of key derivation than the host allows");
            part_->iterations =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(iterations, kMaxIterations));
            valid_ = valid_ && iterations > 0;
            // Larger than any key of the ciphers read; the sizes are checked at the part's end.
            part_->keySize = static_cast<std::size_t>(std::min<std::uint64_t>(keySize, 1024));
            part_->salt = fromBase64(at["salt"], valid_);
        } else if (name == "keyinfo" || name == "PGPData") {
            unsupported("a public key, not a password");
        }
    }
    void endElement(std::string_view name) override {
        if (name == "encryption-data" && part_ != nullptr) {
            // Sizes that no password could decrypt with: the description is damaged, not the
            // password wrong.
            const Part& p = *part_;
            const bool aes = p.algorithm == Algorithm::AesCbc;
            // Example: aes256-cbc with key-size 32 and a 16-byte IV passes; Blowfish with key-size
            // 16 and an 8-byte IV passes; Blowfish with an empty IV fails.
            if (aes ? p.keySize != aesKeySize_ || p.iv.size() != 16
                    : p.keySize == 0 || p.keySize > 56 || p.iv.size() != 8) {
                valid_ = false;
            }
            if (p.salt.empty() || p.iterations == 0 ||
                (!p.checksum.empty() && p.checksum.size() != crypto::hashSize(p.checksumHash))) {
                valid_ = false;
            }
            // An unsupported algorithm found earlier keeps its own reason rather than this one.
            if (!valid_ && part_->unsupported.isEmpty()) {
                part_->unsupported = "its manifest describes the encryption of a part wrongly";
            }
            // Reset per part, so the next encryption-data starts valid and with the AES-256 key
            // size.
            part_ = nullptr;
            valid_ = true;
            aesKeySize_ = 32;
        }
    }
    void characters(std::string_view) override {}

private:
    // Keeps only the first reason; called only while part_ points at the part being read.
    void unsupported(const char* what) {
        if (part_->unsupported.isEmpty()) {
            part_->unsupported = QString("it is encrypted with %1").arg(QLatin1String(what));
        }
    }

    std::map<std::string, Part>& parts_;
    Part* part_ = nullptr;
    std::string path_;
    std::uint64_t size_ = 0;
    bool sizeGiven_ = false;
    bool valid_ = true;
    std::size_t aesKeySize_ = 32;  // the key size the part's AES cipher names
};

// A package with no manifest has no encrypted parts, and every part is read as stored.
OdsEncryption OdsEncryption::ofPackage(const ZipArchive& zip) {
    OdsEncryption encryption;
    const std::string manifest = "META-INF/manifest.xml";
    if (!zip.contains(manifest)) return encryption;
    ManifestHandler handler(encryption.parts_);
    try {
        parseXmlPart(zip, manifest, kMaxMetaPart, handler);
    } catch (const HostError& error) {
        // A damaged manifest doesn't keep the content from being read; one that declares a
        // document type is refused, as such a part is anywhere else.
        if (error.detail() == XmlStream::kDoctypeRefused) throw;
        // A manifest that fails part-way could leave half-described parts; dropping them all
        // leaves a package read as unencrypted.
        encryption.parts_.clear();
    }
    return encryption;
}

bool OdsEncryption::decryptPart(const Part& part, std::span<const std::uint8_t> encrypted,
                                std::span<const std::uint8_t> utf8, bool checkOnly,
                                crypto::Bytes& out) {
    // The start key is the digest of the password's UTF-8; PBKDF2-SHA1 stretches it with the
    // part's salt and iterations into keySize bytes.
    const crypto::SecretBytes startKey(crypto::digest(part.startKeyHash, {utf8}));
    const crypto::SecretBytes key(crypto::pbkdf2(crypto::Hash::Sha1, startKey.view(), part.salt,
                                                 part.iterations, part.keySize));
    if (key.empty()) return false;
    const bool aes = part.algorithm == Algorithm::AesCbc;
    // Checking a password needs only the checksum's bytes; CBC's blocks and CFB's stream both
    // decrypt from the start without the rest.
    const bool cut = checkOnly && encrypted.size() > kChecksummed;
    // 1024 is a whole number of AES (16-byte) and Blowfish (8-byte) blocks; a cut decryption keeps
    // its tail, as padding is stripped only from a whole part.
    const auto input = cut ? encrypted.first(kChecksummed) : encrypted;
    if (!crypto::decrypt(aes ? crypto::Cipher::AesCbc : crypto::Cipher::BlowfishCfb, key.view(),
                         part.iv, input, false, out)) {
        return false;
    }
    const auto sumMatches = [&](std::size_t n) {
        const auto sum =
            crypto::digest(part.checksumHash, {std::span(out).first(std::min(n, kChecksummed))});
        return crypto::sameBytes(sum, part.checksum);
    };
    // Writers disagree whether a part shorter than 1 KiB is summed with its padding: both are
    // taken.
    const bool sumWithPadding = !part.checksum.empty() && sumMatches(out.size());
    if (aes && !cut) {
        // XML Encryption's padding: the last byte counts the bytes added, whatever they hold.
        const std::size_t pad = out.empty() ? 0 : out.back();
        if (pad == 0 || pad > 16 || pad > out.size()) return false;
        out.resize(out.size() - pad);
    }
    // Without a checksum, any output that decrypts and has valid padding is accepted.
    return part.checksum.empty() || sumWithPadding || sumMatches(out.size());
}

PartBytes OdsEncryption::unlock(const ZipArchive& zip, const std::string& name,
                                std::span<const QString> passwords) {
    // The name must be one encrypts() holds: map::at in supported throws std::out_of_range
    // otherwise.
    const Part& part = supported(name);
    if (passwords.empty()) {
        throw HostError::needsPassword("the spreadsheet is password protected", false);
    }
    const std::string encrypted = zip.read(name, kMaxDataPart);
    // The encrypted copy is charged to the budget for as long as this call holds it.
    const MemoryBudget::Hold held(*zip.budget(), encrypted.size());
    PartBytes found;
    const auto fits = [&](const QString& password) {
        const QByteArray utf8 = password.toUtf8();
        crypto::SecretBytes candidate(crypto::Bytes(utf8.begin(), utf8.end()));
        // With a checksum, each candidate costs only one key derivation and 1 KiB of decryption;
        // the whole part is decoded once, for the password that matches.
        if (!part.checksum.empty()) {
            crypto::Bytes start;
            if (!decryptPart(part, asBytes(encrypted), candidate.view(), true, start)) return false;
            // decode reads password_, so the candidate has to be stored before it is called.
            password_ = std::move(candidate);
            found = decode(zip, name, encrypted);
            return true;
        }
        // Without a checksum, a wrong password may still leave padding that checks (one in 256)
        // or, for a part stored without compression, the size the manifest gives: only the whole
        // part decrypting, inflating and reading as XML tells the right one.
        password_ = std::move(candidate);
        try {
            PartBytes bytes = decode(zip, name, encrypted);
            XmlWellFormed wellFormed;
            parseXmlDocument(bytes.view(), name, wellFormed);
            found = std::move(bytes);
            return true;
        } catch (const HostError& error) {
            // Only damage means a wrong password here; other errors, and a refused document type,
            // end the search.
            if (error.kind() != HostError::Kind::Damaged ||
                error.detail() == XmlStream::kDoctypeRefused) {
                throw;
            }
            return false;
        }
    };
    // PBKDF2 with SHA-1 derives a key 20 bytes at a time, each costing all its iterations.
    const std::uint64_t blocks = (part.keySize + 19) / 20;
    if (tryPasswords(passwords, nullptr, std::numeric_limits<qsizetype>::max(),
                     std::uint64_t(part.iterations) * blocks + 1, part.iterations, fits)) {
        return found;
    }
    // No candidate fits, so none is kept for read() to decode with.
    password_ = {};
    throw HostError::needsPassword("the spreadsheet is password protected", true);
}

// Decodes with the password unlock() kept, so unlock() has to have succeeded first.
PartBytes OdsEncryption::read(const ZipArchive& zip, const std::string& name) const {
    supported(name);
    const std::string encrypted = zip.read(name, kMaxDataPart);
    const MemoryBudget::Hold held(*zip.budget(), encrypted.size());
    return decode(zip, name, encrypted);
}

const OdsEncryption::Part& OdsEncryption::supported(const std::string& name) const {
    const Part& part = parts_.at(name);
    if (!part.unsupported.isEmpty()) throw HostError(HostError::Kind::Encrypted, part.unsupported);
    return part;
}

PartBytes OdsEncryption::decode(const ZipArchive& zip, const std::string& name,
                                const std::string& encrypted) const {
    const Part& part = parts_.at(name);
    const auto damaged = [&](const QString& what) {
        HostError error = HostError::damaged(what);
        error.inPart(QString::fromStdString(name));
        return error;
    };
    // Both checks come before the output buffer is allocated, as part.size alone sets its length.
    if (!part.sized) throw damaged("the manifest doesn't give the size of an encrypted part");
    if (part.size > kMaxDataPart) {
        throw damaged(QString("an encrypted part is larger than %1 MB").arg(kMaxDataPart >> 20));
    }
    MemoryBudget& budget = *zip.budget();
    crypto::Bytes deflated;
    if (!decryptPart(part, asBytes(encrypted), password_.view(), false, deflated)) {
        throw damaged("an encrypted part doesn't decrypt");
    }
    const MemoryBudget::Hold deflatedHeld(budget, deflated.size());
    readStopPoint();
    PartBytes out;
    // The output carries its own budget charge, released with the buffer.
    out.held = MemoryBudget::Hold(budget, part.size);
    out.data = takePartBuffer(static_cast<std::size_t>(part.size));
    out.size = static_cast<std::size_t>(part.size);
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(
        libdeflate_alloc_decompressor());
    std::size_t inflated = 0;
    // The inflated length has to equal the manifest's size exactly; a stream that is longer,
    // shorter or malformed falls through to the stored case.
    if (inflater != nullptr &&
        libdeflate_deflate_decompress(inflater.get(), deflated.data(), deflated.size(),
                                      out.data.get(), out.size, &inflated) == LIBDEFLATE_SUCCESS &&
        inflated == out.size) {
        return out;
    }
    // A part stored without compression before it was encrypted.
    if (deflated.size() == out.size) {
        std::memcpy(out.data.get(), deflated.data(), out.size);
        return out;
    }
    throw damaged("an encrypted part doesn't inflate to the size its manifest gives");
}

}  // namespace cellgrain::host
