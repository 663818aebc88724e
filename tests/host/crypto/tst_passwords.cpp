// Encrypted workbooks: the default password opens them silently, a given password opens them,
// and a wrong password, a damaged header, a package cut short or changed each give their own
// refusal.
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "host/cfb/compound_file.h"
#include "host/cfb/office_encryption.h"
#include "host/core/host_error.h"
#include "host/core/password_search.h"
#include "host/core/read_stop.h"
#include "host/formats/zip_entries.h"
#include "host/open/password_list.h"
#include "host/open/workbook_file.h"
#include "host/xls/compound_builder.h"
#include "office_encryptor.h"
#include "xls_encryptors.h"

using namespace cellgrain::host;
using cellgrain::test::OfficeStreams;

namespace {

// The corpus directory is fixed at build time; a missing file ends the whole run with qFatal
// instead of failing a single test.
QByteArray corpus(const QString& name) {
    QFile f(QStringLiteral(CELLGRAIN_CORPUS_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing corpus file %s", qPrintable(name));
    return f.readAll();
}

// Files saved by other programs, kept under the test data directory; a missing file is fatal, as
// in corpus.
QByteArray encryptedFixture(const QString& name) {
    QFile f(QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Puts the two streams into a new compound file under the names a reader looks for, and keeps only
// the file's bytes, not its layout.
QByteArray compound(const OfficeStreams& streams) {
    return cellgrain::test::buildCompound(
               {{"EncryptionInfo", streams.info}, {"EncryptedPackage", streams.package}})
        .bytes;
}

// Copies the passwords into the vector readWorkbook takes, and passes a view of the file's bytes
// that is valid only during the call.
WorkbookData open(const QByteArray& file, const QStringList& passwords = {}) {
    const std::vector<QString> list(passwords.begin(), passwords.end());
    return readWorkbook(
        {reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size())}, list);
}

// The refusal of opening `file`, or a HostError of kind NoObject when it opened.
HostError refusal(const QByteArray& file, const QStringList& passwords = {}) {
    // Turns both outcomes into a value: a thrown HostError is returned as it is. A successful open
    // becomes kind NoObject, which no check here expects, so a kind comparison fails whenever a
    // file opens.
    try {
        open(file, passwords);
    } catch (const HostError& error) {
        return error;
    }
    return HostError(HostError::Kind::NoObject, "it opened");
}

// Every sheet's name and every cell's text, to compare two reads.
QStringList contentOf(const WorkbookData& data) {
    // Sheets and cells are listed in read order, so two reads compare equal only when they give
    // the same cells in the same order. Each cell is shown as row, column, type and value.
    QStringList out;
    for (const auto& sheet : data.sheets) {
        out << sheet.name;
        for (const auto& cell : sheet.cells) {
            out << QString("%1,%2,%3,%4")
                       .arg(cell.row)
                       .arg(cell.col)
                       .arg(int(cell.type))
                       .arg(cell.type == cellgrain::host::CellRecord::Number ? cell.number
                                                                             : double(cell.string));
        }
    }
    return out;
}

// A copy of the package `file` with `change` made to its manifest and content parts.
template <class Change>
QByteArray odsChanged(const QByteArray& file, Change change) {
    // The package must hold both META-INF/manifest.xml and content.xml, because change is given
    // both parts. The pointers into entries stay valid because the vector is not resized before it
    // is zipped again.
    std::vector<cellgrain::test::ZipEntry> entries = cellgrain::test::unzipEntries(file);
    QByteArray* manifest = nullptr;
    QByteArray* content = nullptr;
    for (auto& entry : entries) {
        if (entry.name == "META-INF/manifest.xml") manifest = &entry.data;
        if (entry.name == "content.xml") content = &entry.data;
    }
    change(*manifest, *content);
    return cellgrain::test::zipEntries(entries);
}

// An ods package whose content.xml is stored without compression, then encrypted with
// Blowfish-CFB under `password` as OpenOffice.org wrote it (SHA-1 start key, PBKDF2 with SHA-1),
// and described without a checksum: nothing but the part itself tells a password right.
QByteArray blowfishStoredOds(const QByteArray& content, const QByteArray& password) {
    // Fixed salt and IV, so the file is the same on every run; the IV has Blowfish's 8-byte block
    // size.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray iv = QByteArray::fromHex("0102030405060708");
    // The start key is the SHA-1 of the password's bytes exactly as passed.
    QByteArray startKey(20, '\0');
    EVP_Digest(password.constData(), std::size_t(password.size()),
               reinterpret_cast<unsigned char*>(startKey.data()), nullptr, EVP_sha1(), nullptr);
    QByteArray key(16, '\0');
    // PBKDF2 with 1024 rounds of HMAC-SHA-1 turns the 20-byte start key into a 16-byte Blowfish
    // key. The manifest below states the same count and size, and a reader must follow them to get
    // the same key.
    PKCS5_PBKDF2_HMAC(startKey.constData(), int(startKey.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                      1024, EVP_sha1(), int(key.size()),
                      reinterpret_cast<unsigned char*>(key.data()));
    // Blowfish comes from the legacy provider, loaded into a private context together with the
    // default provider, as in the office encryptor's cbc.
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(context, "legacy");
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(context, "default");
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(context, "BF-CFB", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr);
    // The key length is set between the two inits because Blowfish takes keys of varying length;
    // it is 16 bytes here.
    EVP_CIPHER_CTX_set_key_length(ctx, int(key.size()));
    EVP_EncryptInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                        reinterpret_cast<const unsigned char*>(iv.constData()), nullptr);
    // CFB works as a stream, so the ciphertext is as long as the content and needs no padding;
    // manifest:size gives that same length.
    QByteArray encrypted(content.size(), '\0');
    int n = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(encrypted.data()), &n,
                      reinterpret_cast<const unsigned char*>(content.constData()),
                      int(content.size()));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    OSSL_PROVIDER_unload(standard);
    OSSL_PROVIDER_unload(legacy);
    OSSL_LIB_CTX_free(context);
    // No checksum attributes are written, so a reader can judge a password only by the part's size
    // and whether the decrypted part parses.
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\" "
        "manifest:size=\"" +
        QByteArray::number(content.size()) +
        "\"><manifest:encryption-data>"
        "<manifest:algorithm manifest:algorithm-name=\"Blowfish CFB\" "
        "manifest:initialisation-vector=\"" +
        iv.toBase64() +
        "\"/><manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" "
        "manifest:key-size=\"16\" manifest:iteration-count=\"1024\" manifest:salt=\"" +
        salt.toBase64() +
        "\"/></manifest:encryption-data></manifest:file-entry></manifest:manifest>";
    return cellgrain::test::zipEntries(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml", encrypted},
         {"META-INF/manifest.xml", manifest}});
}

}  // namespace

// `layout` with the second and third sectors of the stream that begins at `streamStarts[stream]`
// swapped in the file and its chain mended to match: the same stream, its sectors out of order.
QByteArray withSectorsOutOfOrder(const cellgrain::test::CompoundLayout& layout,
                                 std::size_t stream) {
    // The stream must occupy consecutive sectors from first to at least first+3, because the chain
    // is rejoined at first+3.
    QByteArray bytes = layout.bytes;
    const std::uint32_t first = layout.streamStarts[stream], a = first + 1, b = first + 2;
    const qsizetype size = qsizetype(layout.sectorSize);
    // Sector a is copied out first, because the next replace overwrites it.
    const QByteArray sectorA = bytes.mid(qsizetype(layout.sectorOffset(a)), size);
    bytes.replace(qsizetype(layout.sectorOffset(a)), size,
                  bytes.mid(qsizetype(layout.sectorOffset(b)), size));
    bytes.replace(qsizetype(layout.sectorOffset(b)), size, sectorA);
    // Writes one FAT entry. The FAT sector holding the entry is fatSectors[sector / perSector],
    // and the entry's offset within it is 4 * (sector % perSector). With 512-byte sectors
    // perSector is 128, so sector 130 is entry 2 of the second FAT sector.
    const auto setNext = [&](std::uint32_t sector, std::uint32_t next) {
        const std::uint32_t perSector = layout.sectorSize / 4;
        const qsizetype at = qsizetype(layout.sectorOffset(layout.fatSectors[sector / perSector]) +
                                       4 * (sector % perSector));
        for (int k = 0; k < 4; ++k) bytes[at + k] = char((next >> (8 * k)) & 0xFF);
    };
    // The chain first → b → a → first+3 reads the data back in its original order, since b's
    // sector now holds what a held.
    setNext(first, b);
    setNext(b, a);
    setNext(a, first + 3);
    return bytes;
}

class TestPasswords : public QObject {
    Q_OBJECT

private slots:
    void defaultAndGivenPasswordsOpen() {
        // The plain workbook's content is the reference that both encryption schemes must
        // reproduce.
        const QByteArray plain = corpus("date.xlsx");
        const QStringList expected = contentOf(open(plain));
        QVERIFY(!expected.isEmpty());
        using cellgrain::test::agileEncrypted;
        using cellgrain::test::standardEncrypted;
        // Every check runs for agile encryption (1000 spins) and for standard encryption (50,000
        // rounds).
        for (const bool agile : {true, false}) {
            auto encrypted = [&](const QString& password) {
                return compound(agile ? agileEncrypted(plain, password)
                                      : standardEncrypted(plain, password));
            };
            // Excel's default password opens without any password given.
            QCOMPARE(contentOf(open(encrypted("VelvetSweatshop"))), expected);
            // The given passwords are tried in order; the one that fits opens it.
            const QByteArray secret = encrypted(QString::fromUtf8("sécret"));
            // A non-ASCII password checks that the encryptor and the reader hash the same UTF-16
            // text; "wrong" comes first and must not end the search.
            QCOMPARE(contentOf(open(secret, {"wrong", QString::fromUtf8("sécret")})), expected);

            // With no password given, only the default password is tried. The refusal is therefore
            // Encrypted, not WrongPassword, and says that a password could open the file.
            const HostError none = refusal(secret);
            QCOMPARE(none.kind(), HostError::Kind::Encrypted);
            QVERIFY(none.passwordWouldOpen());
            QCOMPARE(none.message(),
                     QString("encrypted workbook: it is an Office Open XML workbook protected by "
                             "a password; remove the password and try again"));
            // Once any password is given, both a near miss and the empty string give
            // WrongPassword; the empty string does not fall back to the Encrypted refusal.
            for (const QStringList& wrong : {QStringList{"secret"}, QStringList{""}}) {
                const HostError error = refusal(secret, wrong);
                QCOMPARE(error.kind(), HostError::Kind::WrongPassword);
                QCOMPARE(error.message(), QString("encrypted workbook: wrong password"));
            }
        }
    }

    // An xls workbook LibreOffice saved with the password "secret".
    void xlsOpensWithItsPassword() {
        const QByteArray file = encryptedFixture("date_secret.xls");
        QCOMPARE(contentOf(open(file, {"wrong", "secret"})), contentOf(open(corpus("date.xls"))));
        const HostError none = refusal(file);
        QCOMPARE(none.kind(), HostError::Kind::Encrypted);
        QVERIFY(none.passwordWouldOpen());
        // The password differs only in case, and is still refused.
        QCOMPARE(refusal(file, {"Secret"}).kind(), HostError::Kind::WrongPassword);
    }

    // XOR obfuscation and CryptoAPI RC4, under Excel's default password and under one given.
    void xlsEncryptedOpens_data() {
        QTest::addColumn<bool>("cryptoApi");
        QTest::newRow("xor") << false;
        QTest::newRow("cryptoapi") << true;
    }
    void xlsEncryptedOpens() {
        QFETCH(bool, cryptoApi);
        // The plain Workbook stream is taken from date.xls and encrypted again, so the encryptors
        // work on real records.
        const QByteArray plain = corpus("date.xls");
        const cellgrain::host::cfb::CompoundFile file(
            {reinterpret_cast<const std::uint8_t*>(plain.constData()), std::size_t(plain.size())});
        const std::vector<std::uint8_t> stream = file.readStream(u"Workbook");
        const QByteArray workbook(reinterpret_cast<const char*>(stream.data()),
                                  qsizetype(stream.size()));
        const auto encrypted = [&](const QString& password) {
            const QByteArray bytes = cryptoApi
                                         ? cellgrain::test::cryptoApiEncrypted(workbook, password)
                                         : cellgrain::test::xorObfuscated(workbook, password);
            return cellgrain::test::buildCompound({{"Workbook", bytes}}).bytes;
        };
        const QStringList expected = contentOf(open(plain));
        QCOMPARE(contentOf(open(encrypted("VelvetSweatshop"))), expected);
        const QByteArray secret = encrypted(QString::fromUtf8("sécret"));
        QCOMPARE(contentOf(open(secret, {"secret", QString::fromUtf8("sécret")})), expected);
        const HostError none = refusal(secret);
        QCOMPARE(none.kind(), HostError::Kind::Encrypted);
        QVERIFY(none.passwordWouldOpen());
        // Neither a case variant nor a 16-character password opens it.
        QCOMPARE(refusal(secret, {"Sécret", QString(16, 'x')}).kind(),
                 HostError::Kind::WrongPassword);
        if (cryptoApi) return;
        // The verifiers of known passwords, as Excel computes them.
        using cellgrain::host::xls::xorPasswordBytes;
        using cellgrain::host::xls::xorVerifier;
        // Fixed expected values, so a change to the verifier routine shows up here even when the
        // encryptor and the reader would still agree with each other.
        QCOMPARE(xorVerifier(xorPasswordBytes("password")), std::uint16_t(0x83AF));
        QCOMPARE(xorVerifier(xorPasswordBytes("VelvetSweatshop")), std::uint16_t(0x9A0A));
    }

    // The same workbook LibreOffice saved as ods with the password "secret", encrypted as it does
    // today (AES-256-CBC, SHA-256 start key) and for ODF 1.1 (Blowfish-CFB, SHA-1).
    void odsOpensWithItsPassword_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("aes") << "date_secret.ods";
        QTest::newRow("blowfish") << "date_secret_blowfish.ods";
    }
    void odsOpensWithItsPassword() {
        QFETCH(QString, name);
        const QByteArray file = encryptedFixture(name);
        const QStringList opened = contentOf(open(file, {"wrong", "secret"}));
        // Compared with the xlsx read only by entry count and first sheet name, not entry by
        // entry.
        QCOMPARE(opened.size(), contentOf(open(corpus("date.xlsx"))).size());
        QCOMPARE(opened.first(), QString("Sheet1"));

        const HostError none = refusal(file);
        QCOMPARE(none.kind(), HostError::Kind::Encrypted);
        QVERIFY(none.passwordWouldOpen());
        QCOMPARE(none.message(), QString("encrypted workbook: the spreadsheet is password "
                                         "protected; remove the password and try again"));
        // Neither a case variant nor the empty string opens it.
        QCOMPARE(refusal(file, {"Secret", ""}).kind(), HostError::Kind::WrongPassword);

        struct Case {
            const char* what;
            QByteArray file;
            HostError::Kind kind;
            const char* detail;
        };
        // Each case edits its own copy of the fixture, so the cases don't affect one another.
        const auto change = [&](auto edit) { return odsChanged(file, edit); };
        const Case cases[] = {
            // The checksum covers the first kilobyte; a change there reads as a wrong password.
            {"a flipped byte at the start", change([](QByteArray&, QByteArray& content) {
                 // Byte 100 lies inside the first kilobyte that the checksum covers, so damage
                 // there can't be told apart from a wrong key.
                 content[100] = char(content[100] ^ 1);
             }),
             HostError::Kind::WrongPassword, "the spreadsheet is password protected"},
            {"a flipped byte further on", change([](QByteArray&, QByteArray& content) {
                 // Byte 2000 lies past the checksummed part, so the password is accepted and the
                 // damage appears later as Damaged.
                 content[2000] = char(content[2000] ^ 1);
             }),
             HostError::Kind::Damaged, nullptr},
            {"content cut short",
             change([](QByteArray&, QByteArray& content) { content.chop(40); }),
             HostError::Kind::Damaged, nullptr},
            {"an unknown cipher", change([](QByteArray& manifest, QByteArray&) {
                 // Both cipher names are replaced, so the edit applies to whichever fixture the
                 // row names.
                 manifest.replace("aes256-cbc", "aes256-gcm").replace("Blowfish CFB", "Twofish");
             }),
             HostError::Kind::Encrypted, "it is encrypted with a cipher the host doesn't decrypt"},
            {"rounds beyond the limit", change([](QByteArray& manifest, QByteArray&) {
                 // A count far beyond what the reader accepts must be refused as Encrypted, before
                 // any key derivation is attempted.
                 manifest.replace("iteration-count=\"100000\"", "iteration-count=\"4000000000\"");
             }),
             HostError::Kind::Encrypted,
             "it is encrypted with more rounds of key derivation than the host allows"},
            {"a salt not in base64", change([](QByteArray& manifest, QByteArray&) {
                 // A leading '*' is not a base64 character, so the salt cannot be read.
                 manifest.replace("manifest:salt=\"", "manifest:salt=\"*");
             }),
             HostError::Kind::Encrypted, "its manifest describes the encryption of a part wrongly"},
            {"no size given", change([](QByteArray& manifest, QByteArray&) {
                 // Renaming the attribute removes the size, which the reader needs to know the
                 // plain part's length.
                 manifest.replace("manifest:size=", "manifest:sized=");
             }),
             HostError::Kind::Damaged, "the manifest doesn't give the size of an encrypted part"},
        };
        for (const Case& c : cases) {
            // The right password is given, so each refusal comes from the edit alone.
            const HostError error = refusal(c.file, {"secret"});
            QVERIFY2(error.kind() == c.kind, qPrintable(QString(c.what) + ": " + error.message()));
            if (c.detail != nullptr) {
                QVERIFY2(error.detail() == c.detail, qPrintable(error.message()));
            }
        }
    }

    // A workbook another program encrypted, whose password isn't known here.
    void anotherWritersWorkbookAsksForItsPassword() {
        for (const char* name : {"pass_protected.xlsx", "pass_protected.xlsb"}) {
            // "password" is only a guess. The check is that an unknown password gives
            // WrongPassword and still says that a password would open the file.
            const HostError error = refusal(corpus(name), {"password"});
            QCOMPARE(error.kind(), HostError::Kind::WrongPassword);
            QVERIFY(error.passwordWouldOpen());
        }
    }

    void damagedEncryptionIsRefusedInItsOwnWords() {
        const QByteArray plain = corpus("date.xlsx");
        // Both schemes use the default password, so each case is refused because of its damage and
        // not for want of a password.
        const OfficeStreams agile = cellgrain::test::agileEncrypted(plain, "VelvetSweatshop");
        const OfficeStreams standard = cellgrain::test::standardEncrypted(plain, "VelvetSweatshop");
        struct Case {
            const char* what;
            OfficeStreams streams;
            HostError::Kind kind;
            const char* detail;
        };
        auto with = [](OfficeStreams s, auto change) {
            change(s);
            return s;
        };
        // The cut points follow the encryptor's layouts: 6 bytes end inside the 8-byte agile
        // header, 200 bytes end inside the XML, and 5000 bytes are more than one 4096-byte
        // segment.
        const Case cases[] = {
            {"header cut short", with(agile, [](auto& s) { s.info.truncate(6); }),
             HostError::Kind::Encrypted, "its encryption header is cut short"},
            {"unknown version", with(agile, [](auto& s) { s.info[0] = 9; }),
             HostError::Kind::Encrypted,
             "it uses an encryption the host doesn't decrypt (version 9.4)"},
            {"descriptor not XML", with(agile, [](auto& s) { s.info.truncate(200); }),
             HostError::Kind::Damaged, nullptr},
            {"a salt not in base64",
             with(agile, [](auto& s) { s.info.replace("saltValue=\"", "saltValue=\"*"); }),
             HostError::Kind::Encrypted, "its encryption descriptor is damaged (a key or salt)"},
            {"a stream cipher", with(agile, [](auto& s) { s.info.replace("\"AES\"", "\"RC4\""); }),
             HostError::Kind::Encrypted,
             "it uses an encryption the host doesn't decrypt (not AES in CBC mode)"},
            {"rounds beyond Office's limit",
             with(
                 agile,
                 [](auto& s) { s.info.replace("spinCount=\"1000\"", "spinCount=\"4000000000\""); }),
             HostError::Kind::Encrypted, "its encryption descriptor is damaged (too many rounds)"},
            {"standard header with RC4",
             with(standard,
                  [](auto& s) {
                      // Offset 20 is 8 bytes into the header that follows the version, flags and
                      // size words, which is where the algorithm word sits. The bytes 01 68 make
                      // 0x6801, the value the header test uses for RC4.
                      s.info[20] = 0x01;
                      s.info[21] = 0x68;
                  }),
             HostError::Kind::Encrypted,
             "it uses an encryption the host doesn't decrypt (not AES with SHA-1)"},
            {"agile package cut short", with(agile, [](auto& s) { s.package.chop(5000); }),
             HostError::Kind::Damaged, nullptr},
            {"standard package cut short", with(standard, [](auto& s) { s.package.chop(5000); }),
             HostError::Kind::Damaged, "the encrypted package is cut short"},
            {"a flipped byte in the package",
             with(agile, [](auto& s) { s.package[3000] = char(s.package[3000] ^ 1); }),
             HostError::Kind::Damaged,
             "the encrypted package fails its integrity check (it was changed or damaged)"},
        };
        for (const Case& c : cases) {
            // No passwords are given, so only the default password is tried, which is the one both
            // streams were made with.
            const HostError error = refusal(compound(c.streams));
            QVERIFY2(error.kind() == c.kind, c.what);
            if (c.detail != nullptr)
                QVERIFY2(error.detail() == c.detail, qPrintable(error.message()));
        }
        // A package that decrypts to something other than a zip package.
        const QByteArray notZip(9000, 'x');
        // 9000 bytes of 'x' decrypt correctly and pass the HMAC, so the refusal can come only from
        // the zip check.
        QCOMPARE(
            refusal(compound(cellgrain::test::agileEncrypted(notZip, "VelvetSweatshop"))).detail(),
            QString("the decrypted package is not a zip package"));
    }
    // The tries of one workbook share one bound on their key derivation: past it, one refusal
    // that says so, which a right password further on could still have avoided.
    void passwordTriesShareOneBound() {
        const QByteArray plain = corpus("date.xlsx");
        // 1000 spins keep each try cheap; the bound is reached by presetting the search's spent
        // count, not by spending real work.
        const QByteArray agile = compound(cellgrain::test::agileEncrypted(plain, "right", 1000));
        const QByteArray ods = encryptedFixture("date_secret.ods");
        QStringList wrong;
        // Twenty wrong passwords, more than either case leaves room for, all placed before the
        // right one.
        for (int k = 0; k < 20; ++k) wrong << QString("wrong%1").arg(k);
        struct Case {
            const char* what;
            QByteArray file;
            QString right;
            std::uint64_t costEach;  // rounds a try costs
            int triesLeft;
            const char* refusal;
        };
        // Agile: 1000 spins and the hashes after them; ods: 100,000 PBKDF2 iterations for each of
        // the two SHA-1 blocks of a 32-byte key.
        const Case cases[] = {
            {"agile", agile, "right", 1004, 5,
             "encrypted workbook: too many passwords to try at 1000 rounds each"},
            {"ods", ods, "secret", 200001, 3,
             "encrypted workbook: too many passwords to try at 100000 rounds each"},
        };
        for (const Case& c : cases) {
            {
                PasswordSearch search;
                // Presets the spent count so that room is left only for costEach * triesLeft
                // rounds: 5 tries of 1004 (5020 rounds) for agile, and 3 tries of 200001 (600003
                // rounds) for ods.
                search.beforeTry(kMaxPasswordRounds - c.costEach * c.triesLeft, 0);
                // The default password and the wrong ones use up the room before the right
                // password is reached, so the read stops at the bound.
                const HostError error = refusal(c.file, wrong + QStringList{c.right});
                QVERIFY2(error.kind() == HostError::Kind::TooManyPasswords, c.what);
                QCOMPARE(error.message(), QString(c.refusal));
                QVERIFY(error.passwordWouldOpen());
                // After the refusal, spent has reached the bound exactly.
                QCOMPARE(search.spent(), kMaxPasswordRounds);
            }
            {
                // Within the bound the right password opens it, and the search tells which.
                PasswordSearch search;
                search.beforeTry(kMaxPasswordRounds - c.costEach * c.triesLeft, 0);
                // triesLeft - 2 wrong passwords keep the total at triesLeft: the default password,
                // the wrong ones, then the right one. found() gives the right password's index in
                // the given list: 3 for agile, 1 for ods.
                QVERIFY(!open(c.file, wrong.mid(0, c.triesLeft - 2) + QStringList{c.right})
                             .sheets.empty());
                QCOMPARE(search.found(), std::optional<std::size_t>(c.triesLeft - 2));
            }
        }
        // An ordinary workbook, at Excel's 100,000 rounds, has room for hundreds of passwords
        // after the default one.
        QVERIFY(kMaxPasswordRounds / 100'004 - 1 >= 398);
    }

    // A read asked to stop gives up before the next password's key derivation, however few
    // rounds each takes.
    void passwordSearchStopsWhenAsked() {
        const QByteArray plain = corpus("date.xlsx");
        const QByteArray file = compound(cellgrain::test::agileEncrypted(plain, "right", 1000));
        const cfb::CompoundFile compoundFile(
            {reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size())});
        const std::vector<QString> passwords{"wrong", "right"};
        // The flag is already true, so decryptOfficePackage must throw ReadStopped before deriving
        // a key for any password, even at only 1000 spins.
        std::atomic<bool> stop{true};
        const ReadStopScope stoppable(stop);
        QVERIFY_THROWS_EXCEPTION(ReadStopped, cfb::decryptOfficePackage(compoundFile, passwords));
    }

    // The session's list: each password once, in the order given, the one that opened the
    // workbook read last first.
    void sessionPasswordsTryTheLastThatOpenedFirst() {
        PasswordList list;
        // add keeps only the first occurrence, so the repeated "a" and "b" don't move.
        for (const char* p : {"a", "b", "a", "c", "b"}) list.add(p);
        QCOMPARE(list.passwords(), (std::vector<QString>{"a", "b", "c"}));
        // opened moves "c" to the front and keeps the others in their order.
        list.opened("c");
        QCOMPARE(list.passwords(), (std::vector<QString>{"c", "a", "b"}));
        list.add("d");
        QCOMPARE(list.passwords(), (std::vector<QString>{"c", "a", "b", "d"}));
        // A password that isn't in the list leaves the order unchanged, with "c" still first.
        list.opened("nothing given");
        QCOMPARE(list.passwords().front(), QString("c"));
    }

    // Without a checksum, a wrong password can leave a part of the right size that isn't the
    // content: the password is right only when the part reads as XML too.
    void odsWithoutChecksumTakesOnlyAPasswordThatReads() {
        const QByteArray content =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
            "<office:spreadsheet><table:table table:name=\"Plain\"><table:table-row>"
            "<table:table-cell office:value-type=\"string\"><text:p>hello</text:p>"
            "</table:table-cell></table:table-row></table:table></office:spreadsheet>"
            "</office:body></office:document-content>";
        // A one-sheet document, stored uncompressed and encrypted without a checksum by
        // blowfishStoredOds.
        const QByteArray file = blowfishStoredOds(content, "right");
        // "wrong" decrypts to a part of the right size, and only the failed XML parse rejects it,
        // so the search goes on to "right".
        const WorkbookData data = open(file, {"wrong", "right"});
        QCOMPARE(data.sheets.size(), std::size_t(1));
        QCOMPARE(data.sheets[0].name, QString("Plain"));
        QCOMPARE(refusal(file, {"wrong", "Right"}).kind(), HostError::Kind::WrongPassword);
    }

    // Encryption headers no password could decrypt with are damaged, not a wrong password.
    void damagedHeadersAreNotWrongPasswords() {
        const QByteArray ods = encryptedFixture("date_secret.ods");
        const auto manifestWith = [&](auto edit) {
            return odsChanged(ods, [&](QByteArray& manifest, QByteArray&) { edit(manifest); });
        };
        // Matching the text up to iteration-count picks out the key-derivation's key size.
        const QByteArray derivedKey = "manifest:key-size=\"32\" manifest:iteration-count";
        const QByteArray odsCases[] = {
            manifestWith([&](QByteArray& m) {
                // Key sizes of 0, 7 and 1000 bytes and a count of zero iterations all describe a
                // key no password could produce.
                m.replace(derivedKey, "manifest:key-size=\"0\" manifest:iteration-count");
            }),
            manifestWith([&](QByteArray& m) {
                m.replace(derivedKey, "manifest:key-size=\"7\" manifest:iteration-count");
            }),
            manifestWith([&](QByteArray& m) {
                m.replace(derivedKey, "manifest:key-size=\"1000\" manifest:iteration-count");
            }),
            manifestWith([](QByteArray& m) {
                m.replace("iteration-count=\"100000\"", "iteration-count=\"0\"");
            }),
            manifestWith([](QByteArray& m) {
                QString text = QString::fromUtf8(m);
                // The IV is swapped for another base64 value; like the other edits, it must be
                // refused as a damaged description.
                text.replace(QRegularExpression("initialisation-vector=\"[^\"]*\""),
                             "initialisation-vector=\"AQIDBAUGBwg=\"");
                m = text.toUtf8();
            }),
        };
        for (const QByteArray& file : odsCases) {
            const HostError error = refusal(file, {"secret"});
            QCOMPARE(error.kind(), HostError::Kind::Encrypted);
            QCOMPARE(error.detail(),
                     QString("its manifest describes the encryption of a part wrongly"));
            // These refusals say that no password would help, unlike a wrong password.
            QVERIFY(!error.passwordWouldOpen());
        }
        const OfficeStreams agile =
            cellgrain::test::agileEncrypted(corpus("date.xlsx"), "right", 1000);
        // Eight bytes, fewer than one 16-byte AES block, so none of the three encrypted fields can
        // hold its value.
        const QByteArray eightBytes = QByteArray(8, 'v').toBase64();
        for (const char* field :
             {"encryptedVerifierHashInput", "encryptedVerifierHashValue", "encryptedKeyValue"}) {
            OfficeStreams s = agile;
            // The Latin-1 round trip leaves the descriptor's bytes unchanged, since its XML and
            // base64 are ASCII.
            QString info = QString::fromLatin1(s.info);
            info.replace(QRegularExpression(QString(field) + "=\"[^\"]*\""),
                         QString(field) + "=\"" + QString::fromLatin1(eightBytes) + "\"");
            s.info = info.toLatin1();
            // The right password is given, so the refusal comes from the sizes alone and reports
            // damage, not a wrong password.
            const HostError error = refusal(compound(s), {"right"});
            QVERIFY2(error.kind() == HostError::Kind::Encrypted, field);
            QCOMPARE(error.detail(), QString("its encryption descriptor is damaged (sizes)"));
        }
    }

    // The package is decrypted straight from the file's bytes when its stream lies in order, and
    // from a copy when its sectors are scattered; both read as the plain workbook, from memory and
    // from a file (whose bytes are freed as the package takes their place).
    void encryptedPackagesReadWhereverTheirSectorsLie() {
        const QByteArray plain = corpus("date.xlsx");
        const QStringList expected = contentOf(open(plain));
        const auto span = [](const QByteArray& b) {
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()),
                                                 std::size_t(b.size()));
        };
        for (const bool agile : {true, false}) {
            const OfficeStreams streams = agile ? cellgrain::test::agileEncrypted(plain, "pw")
                                                : cellgrain::test::standardEncrypted(plain, "pw");
            const cellgrain::test::CompoundLayout layout = cellgrain::test::buildCompound(
                {{"EncryptionInfo", streams.info}, {"EncryptedPackage", streams.package}});
            const QByteArray inOrder = layout.bytes;
            // Index 1 is EncryptedPackage, the second stream passed to buildCompound.
            const QByteArray scattered = withSectorsOutOfOrder(layout, 1);

            const cfb::CompoundFile ordered(span(inOrder));
            const std::vector<std::uint8_t> stream = ordered.readStream(u"EncryptedPackage");
            QCOMPARE(stream.size(), std::size_t(streams.package.size()));
            // With its sectors in order the package can be viewed in place, and the view must
            // equal the copy that readStream makes.
            const auto view = ordered.viewStream(u"EncryptedPackage");
            QVERIFY(view.has_value());
            QVERIFY(std::equal(view->begin(), view->end(), stream.begin(), stream.end()));
            const cfb::CompoundFile mixed(span(scattered));
            // Scattered sectors can't form one contiguous view, so only the copying read works,
            // and it must give the same bytes.
            QVERIFY(!mixed.viewStream(u"EncryptedPackage").has_value());
            QVERIFY(mixed.readStream(u"EncryptedPackage") == stream);
            // A stream in the mini stream is never a view.
            QVERIFY(!ordered.viewStream(u"EncryptionInfo").has_value());

            // The directory and the file in it are removed at the end of each round of the outer
            // loop.
            QTemporaryDir dir;
            for (const QByteArray* file : {&inOrder, &scattered}) {
                QCOMPARE(contentOf(open(*file, {"pw"})), expected);
                // The same path is truncated and rewritten for each layout; the file read is given
                // a wrong password before the right one.
                const QString path = dir.filePath("book.xlsx");
                QFile out(path);
                QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(out.write(*file), file->size());
                out.close();
                const std::vector<QString> passwords{"wrong", "pw"};
                QCOMPARE(contentOf(readWorkbookFile(path, passwords)), expected);
            }
        }
    }
};

// No application object is created, since these tests need neither a GUI nor an event loop.
QTEST_APPLESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
