// Encrypted workbooks: the default password opens them silently, a given password opens them,
// and a wrong password, a damaged header, a package cut short or changed each give their own
// refusal.
#include <QFile>
#include <QTest>

#include "host/cfb/compound_file.h"
#include "host/core/host_error.h"
#include "host/formats/zip_entries.h"
#include "host/open/workbook_file.h"
#include "host/xls/compound_builder.h"
#include "office_encryptor.h"
#include "xls_encryptors.h"

using namespace cellgrain::host;
using cellgrain::test::OfficeStreams;

namespace {

QByteArray corpus(const QString& name) {
    QFile f(QStringLiteral(CELLGRAIN_CORPUS_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing corpus file %s", qPrintable(name));
    return f.readAll();
}

QByteArray encryptedFixture(const QString& name) {
    QFile f(QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

QByteArray compound(const OfficeStreams& streams) {
    return cellgrain::test::buildCompound(
               {{"EncryptionInfo", streams.info}, {"EncryptedPackage", streams.package}})
        .bytes;
}

WorkbookData open(const QByteArray& file, const QStringList& passwords = {}) {
    const std::vector<QString> list(passwords.begin(), passwords.end());
    return readWorkbook(
        {reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size())}, list);
}

// The refusal of opening `file`, or a HostError of kind NoObject when it opened.
HostError refusal(const QByteArray& file, const QStringList& passwords = {}) {
    try {
        open(file, passwords);
    } catch (const HostError& error) {
        return error;
    }
    return HostError(HostError::Kind::NoObject, "it opened");
}

// Every sheet's name and every cell's text, to compare two reads.
QStringList contentOf(const WorkbookData& data) {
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

}  // namespace

class TestPasswords : public QObject {
    Q_OBJECT

private slots:
    void defaultAndGivenPasswordsOpen() {
        const QByteArray plain = corpus("date.xlsx");
        const QStringList expected = contentOf(open(plain));
        QVERIFY(!expected.isEmpty());
        using cellgrain::test::agileEncrypted;
        using cellgrain::test::standardEncrypted;
        for (const bool agile : {true, false}) {
            auto encrypted = [&](const QString& password) {
                return compound(agile ? agileEncrypted(plain, password)
                                      : standardEncrypted(plain, password));
            };
            // Excel's default password opens without any password given.
            QCOMPARE(contentOf(open(encrypted("VelvetSweatshop"))), expected);
            // The given passwords are tried in order; the one that fits opens it.
            const QByteArray secret = encrypted(QString::fromUtf8("sécret"));
            QCOMPARE(contentOf(open(secret, {"wrong", QString::fromUtf8("sécret")})), expected);

            const HostError none = refusal(secret);
            QCOMPARE(none.kind(), HostError::Kind::Encrypted);
            QVERIFY(none.passwordWouldOpen());
            QCOMPARE(none.message(),
                     QString("encrypted workbook: it is an Office Open XML workbook protected by "
                             "a password; remove the password and try again"));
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
        QCOMPARE(refusal(secret, {"Sécret", QString(16, 'x')}).kind(),
                 HostError::Kind::WrongPassword);
        if (cryptoApi) return;
        // The verifiers of known passwords, as Excel computes them.
        using cellgrain::host::xls::xorPasswordBytes;
        using cellgrain::host::xls::xorVerifier;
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
        QCOMPARE(opened.size(), contentOf(open(corpus("date.xlsx"))).size());
        QCOMPARE(opened.first(), QString("Sheet1"));

        const HostError none = refusal(file);
        QCOMPARE(none.kind(), HostError::Kind::Encrypted);
        QVERIFY(none.passwordWouldOpen());
        QCOMPARE(none.message(), QString("encrypted workbook: the spreadsheet is password "
                                         "protected; remove the password and try again"));
        QCOMPARE(refusal(file, {"Secret", ""}).kind(), HostError::Kind::WrongPassword);

        struct Case {
            const char* what;
            QByteArray file;
            HostError::Kind kind;
            const char* detail;
        };
        const auto change = [&](auto edit) { return odsChanged(file, edit); };
        const Case cases[] = {
            // The checksum covers the first kilobyte; a change there reads as a wrong password.
            {"a flipped byte at the start", change([](QByteArray&, QByteArray& content) {
                 content[100] = char(content[100] ^ 1);
             }),
             HostError::Kind::WrongPassword, "the spreadsheet is password protected"},
            {"a flipped byte further on", change([](QByteArray&, QByteArray& content) {
                 content[2000] = char(content[2000] ^ 1);
             }),
             HostError::Kind::Damaged, nullptr},
            {"content cut short",
             change([](QByteArray&, QByteArray& content) { content.chop(40); }),
             HostError::Kind::Damaged, nullptr},
            {"an unknown cipher", change([](QByteArray& manifest, QByteArray&) {
                 manifest.replace("aes256-cbc", "aes256-gcm").replace("Blowfish CFB", "Twofish");
             }),
             HostError::Kind::Encrypted, "it is encrypted with a cipher the host doesn't decrypt"},
            {"rounds beyond the limit", change([](QByteArray& manifest, QByteArray&) {
                 manifest.replace("iteration-count=\"100000\"", "iteration-count=\"4000000000\"");
             }),
             HostError::Kind::Encrypted,
             "it is encrypted with more rounds of key derivation than the host allows"},
            {"a salt not in base64", change([](QByteArray& manifest, QByteArray&) {
                 manifest.replace("manifest:salt=\"", "manifest:salt=\"*");
             }),
             HostError::Kind::Encrypted, "its manifest describes the encryption of a part wrongly"},
            {"no size given", change([](QByteArray& manifest, QByteArray&) {
                 manifest.replace("manifest:size=", "manifest:sized=");
             }),
             HostError::Kind::Damaged, "the manifest doesn't give the size of an encrypted part"},
        };
        for (const Case& c : cases) {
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
            const HostError error = refusal(corpus(name), {"password"});
            QCOMPARE(error.kind(), HostError::Kind::WrongPassword);
            QVERIFY(error.passwordWouldOpen());
        }
    }

    void damagedEncryptionIsRefusedInItsOwnWords() {
        const QByteArray plain = corpus("date.xlsx");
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
            {"a cipher other than AES",
             with(agile, [](auto& s) { s.info.replace("\"AES\"", "\"DES\""); }),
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
            const HostError error = refusal(compound(c.streams));
            QVERIFY2(error.kind() == c.kind, c.what);
            if (c.detail != nullptr)
                QVERIFY2(error.detail() == c.detail, qPrintable(error.message()));
        }
        // A package that decrypts to something other than a zip package.
        const QByteArray notZip(9000, 'x');
        QCOMPARE(
            refusal(compound(cellgrain::test::agileEncrypted(notZip, "VelvetSweatshop"))).detail(),
            QString("the decrypted package is not a zip package"));
    }
};

QTEST_APPLESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
