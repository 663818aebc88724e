// The one parser of the binary encryption header that standard encryption and CryptoAPI RC4
// share: what it reads, and each of its refusals, at the edges of the sizes it checks.
#include <QTest>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/cfb/encryption_header.h"
#include "host/core/host_error.h"

using namespace cellgrain::host;
using Bytes = std::vector<std::uint8_t>;

namespace {

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Flags, a header of `headerSize` bytes naming RC4 with SHA-1 and 128-bit keys, and a verifier
// with a 16-byte salt and a 20-byte hash: salt bytes 0x10.., verifier 0x20.., hash 0x40...
Bytes header(std::uint32_t headerSize = 32) {
    Bytes b(8 + headerSize + 4 + 16 + 16 + 4 + 20);
    put32(b, 0, 0x04);
    put32(b, 4, headerSize);
    put32(b, 8 + 8, 0x6801);
    put32(b, 8 + 12, 0x8004);
    put32(b, 8 + 16, 128);
    const std::size_t v = 8 + headerSize;
    put32(b, v, 16);
    for (int k = 0; k < 16; ++k) b[v + 4 + k] = static_cast<std::uint8_t>(0x10 + k);
    for (int k = 0; k < 16; ++k) b[v + 20 + k] = static_cast<std::uint8_t>(0x20 + k);
    put32(b, v + 36, 20);
    for (int k = 0; k < 20; ++k) b[v + 40 + k] = static_cast<std::uint8_t>(0x40 + k);
    return b;
}

// What reading `b`'s header and then its verifier of `hashBytes` says: "" when it is read.
QString refusalOf(const Bytes& b, std::size_t hashBytes = 20) {
    try {
        const cfb::EncryptionHeader h = cfb::parseEncryptionHeader(b, "cut short", "bad size");
        h.verifier(hashBytes, "bad verifier");
        return {};
    } catch (const HostError& error) {
        if (error.kind() != HostError::Kind::Encrypted) return "not refused as encrypted";
        return error.detail();
    }
}

}  // namespace

class TestEncryptionHeader : public QObject {
    Q_OBJECT

private slots:
    void readsTheFieldsBothSchemesUse() {
        // A header with a provider name after its fixed fields.
        const Bytes b = header(40);
        const cfb::EncryptionHeader h = cfb::parseEncryptionHeader(b, "", "");
        QCOMPARE(h.flags, 0x04u);
        QCOMPARE(h.algorithm, 0x6801u);
        QCOMPARE(h.hash, 0x8004u);
        QCOMPARE(h.keyBits, 128u);
        const cfb::EncryptionVerifier v = h.verifier(20, "");
        QCOMPARE(v.salt.size(), 16u);
        QCOMPARE(v.salt[0], 0x10);
        QCOMPARE(v.verifier.size(), 16u);
        QCOMPARE(v.verifier[15], 0x2F);
        QCOMPARE(v.hashSize, 20u);
        QCOMPARE(v.verifierHash.size(), 20u);
        QCOMPARE(v.verifierHash[19], 0x53);
    }

    void refusals_data() {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("hashBytes");
        QTest::addColumn<QString>("refusal");
        const auto with = [](std::function<void(Bytes&)> change) {
            Bytes b = header();
            change(b);
            return b;
        };
        QTest::newRow("whole") << header() << 20 << QString();
        QTest::newRow("nothing") << Bytes() << 20 << "cut short";
        QTest::newRow("no header size") << Bytes(7) << 20 << "cut short";
        QTest::newRow("header size only") << Bytes{0, 0, 0, 0, 32, 0, 0, 0} << 20 << "bad size";
        QTest::newRow("header too small for its fields")
            << with([](Bytes& b) { put32(b, 4, 31); }) << 20 << "bad size";
        QTest::newRow("header past the bytes")
            << with([](Bytes& b) { put32(b, 4, static_cast<std::uint32_t>(b.size() - 7)); }) << 20
            << "bad size";
        QTest::newRow("header size overflowing")
            << with([](Bytes& b) { put32(b, 4, 0xFFFFFFFFu); }) << 20 << "bad size";
        QTest::newRow("verifier one byte short")
            << with([](Bytes& b) { b.pop_back(); }) << 20 << "bad verifier";
        QTest::newRow("verifier of an AES hash") << header() << 32 << "bad verifier";
        QTest::newRow("salt not 16 bytes")
            << with([](Bytes& b) { put32(b, 8 + 32, 20); }) << 20 << "bad verifier";
        QTest::newRow("no verifier")
            << with([](Bytes& b) { b.resize(8 + 32); }) << 20 << "bad verifier";
    }
    void refusals() {
        QFETCH(Bytes, bytes);
        QFETCH(int, hashBytes);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf(bytes, static_cast<std::size_t>(hashBytes)), refusal);
    }
};

QTEST_GUILESS_MAIN(TestEncryptionHeader)
#include "tst_encryption_header.moc"
