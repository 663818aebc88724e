// Writes the workbooks and password lists that bench/passwords.sh times the companion on:
//   make_password_books PLAIN.xlsx FOLDER
// FOLDER/rounds.xlsx  PLAIN encrypted with agile encryption whose header asks for 10,000,000
//                     rounds a password (the most Office allows; made with fewer, so that no
//                     password opens it, as none of the lists' does)
// FOLDER/wrong20.txt  20 wrong passwords
// FOLDER/list80k.txt  80,000 distinct passwords
// and, for the memory an encrypted workbook takes against its plain twin:
//   make_password_books --twin PLAIN.xlsx PASSWORD OUT.xlsx
// OUT.xlsx            PLAIN encrypted with agile encryption (1,000 rounds) under PASSWORD
#include <QFile>
#include <cstdio>

#include "host/crypto/office_encryptor.h"
#include "host/xls/compound_builder.h"

namespace {

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && QByteArray(argv[1]) == "--twin") {
        QFile plainFile(QString::fromLocal8Bit(argv[2]));
        if (!plainFile.open(QIODevice::ReadOnly)) return 1;
        const cellgrain::test::OfficeStreams streams = cellgrain::test::agileEncrypted(
            plainFile.readAll(), QString::fromLocal8Bit(argv[3]), 1000);
        return write(QString::fromLocal8Bit(argv[4]),
                     cellgrain::test::buildCompound(
                         {{"EncryptionInfo", streams.info}, {"EncryptedPackage", streams.package}})
                         .bytes)
                   ? 0
                   : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: make_password_books PLAIN.xlsx FOLDER\n"
                     "       make_password_books --twin PLAIN.xlsx PASSWORD OUT.xlsx\n");
        return 2;
    }
    QFile plainFile(QString::fromLocal8Bit(argv[1]));
    if (!plainFile.open(QIODevice::ReadOnly)) return 1;
    const QByteArray plain = plainFile.readAll();
    const QString folder = QString::fromLocal8Bit(argv[2]) + '/';
    cellgrain::test::OfficeStreams streams =
        cellgrain::test::agileEncrypted(plain, "not in any list", 1000);
    streams.info.replace("spinCount=\"1000\"", "spinCount=\"10000000\"");
    const QByteArray book = cellgrain::test::buildCompound({{"EncryptionInfo", streams.info},
                                                            {"EncryptedPackage", streams.package}})
                                .bytes;
    QByteArray wrong, list;
    for (int k = 0; k < 20; ++k) wrong += "wrong password " + QByteArray::number(k) + '\n';
    for (int k = 0; k < 80'000; ++k) list += "password " + QByteArray::number(k * 7919) + '\n';
    const bool ok = write(folder + "rounds.xlsx", book) && write(folder + "wrong20.txt", wrong) &&
                    write(folder + "list80k.txt", list);
    return ok ? 0 : 1;
}
