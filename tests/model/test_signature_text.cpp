// The stored text form of a signature picture and the e-mail address check.
#include "engine/model/email_address.h"
#include "engine/model/signature_text.h"

#include <QtTest>

using namespace velmora;

// The tests here build no widgets, so QTEST_APPLESS_MAIN at the end runs them without an
// application object.
class TestSignatureText : public QObject {
    Q_OBJECT
private slots:
    void encode() {
        QCOMPARE(encodeSignatureText(QByteArray()), QStringLiteral("[]"));
        QCOMPARE(encodeSignatureText(QByteArray("\x89PNG\r\n\x1a\n", 8)),
                 QStringLiteral("[137, 80, 78, 71, 13, 10, 26, 10]"));
        // Bytes are written as unsigned values from 0 to 255: 0xff gives 255, not -1.
        QCOMPARE(encodeSignatureText(QByteArray("\0\xff", 2)), QStringLiteral("[0, 255]"));
    }

    void decode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // A decoded value is taken modulo 256, and a negative value wraps around, so -1 becomes
        // 255.
        QTest::addRow("png start") << "[137, 80, 78, 71]" << QByteArray("\x89PNG");
        QTest::addRow("one value") << "[7]" << QByteArray("\x07");
        QTest::addRow("no blanks") << "[1,2,3]" << QByteArray("\x01\x02\x03");
        QTest::addRow("white space and line breaks") << "[ 1 ,\n 2\t]" << QByteArray("\x01\x02");
        QTest::addRow("brackets anywhere are dropped") << "1, [2], 3]" << QByteArray("\x01\x02\x03");
        // The length is given because the leading zero byte would otherwise end the string.
        QTest::addRow("modulo 256") << "[256, 257, 511]" << QByteArray("\x00\x01\xff", 3);
        QTest::addRow("negative wraps") << "[-1]" << QByteArray("\xff");
    }
    void decode() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(decodeSignatureText(text), bytes);
    }

    // All 256 byte values have to come back unchanged after encoding and decoding.
    void roundTrip() {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QCOMPARE(decodeSignatureText(encodeSignatureText(all)), all);
    }

    // An empty list throws, although encoding empty bytes gives "[]"; every piece must be a
    // decimal integer that fits.
    void decodeRejects_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty list") << "[]";
        QTest::addRow("empty text") << "";
        QTest::addRow("letters") << "[137, 80, x]";
        QTest::addRow("empty piece") << "[1,,2]";
        QTest::addRow("trailing comma") << "[1, 2,]";
        QTest::addRow("fraction") << "[1.5]";
        QTest::addRow("hex") << "[0x10]";
        QTest::addRow("too large for any integer") << "[99999999999999999999999]";
    }
    void decodeRejects() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(SignatureText::FormatError, decodeSignatureText(text));
    }

    // A stored text far above any pad's picture is refused before it is
    // split; the largest picture a pad can give still reads back.
    void sizeBound() {
        // 250 x 100 pixels of four bytes that do not compress at all.
        QByteArray worst(250 * 100 * 4 + 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < worst.size(); ++i)
            worst[i] = char((i * 2654435761u) >> 13);
        const QString largest = encodeSignatureText(worst);
        // That is 250 * 100 * 4 + 1024 = 101,024 bytes, with at most five characters each, such as
        // "255, ".
        QVERIFY(largest.size() <= SignatureText::kMaxTextLength);
        QCOMPARE(decodeSignatureText(largest), worst);

        QString flood = QStringLiteral("[");
        flood.reserve(SignatureText::kMaxTextLength + 16);
        // Every piece is valid, so the only reason for the throw is that the text is just over
        // kMaxTextLength.
        while (flood.size() <= SignatureText::kMaxTextLength)
            flood += QLatin1String("1, ");
        flood += QLatin1String("1]");
        QVERIFY_THROWS_EXCEPTION(SignatureText::FormatError, decodeSignatureText(flood));
    }

    // A valid address has one @, an ending of two or more letters after a dot, and no blanks or
    // line breaks anywhere.
    void email_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addRow("plain") << "ana.cruz@mail.com" << true;
        QTest::addRow("capitals") << "Ana.Cruz@Mail.COM" << true;
        QTest::addRow("all signs before @") << "a._%+-b@x.ph" << true;
        QTest::addRow("sub domain, hyphen") << "a@mail-1.clinic.org" << true;
        QTest::addRow("digits") << "123@456.co" << true;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("null text") << "null" << false;
        QTest::addRow("no at") << "ana.mail.com" << false;
        QTest::addRow("two at") << "a@b@c.com" << false;
        QTest::addRow("no dot after at") << "ana@mailcom" << false;
        QTest::addRow("one letter ending") << "ana@mail.c" << false;
        QTest::addRow("digit ending") << "ana@mail.c0m" << false;
        QTest::addRow("trailing blank") << "ana@mail.com " << false;
        QTest::addRow("leading blank") << " ana@mail.com" << false;
        QTest::addRow("trailing line break") << "ana@mail.com\n" << false;
        QTest::addRow("two lines") << "x\nana@mail.com" << false;
        // Letters outside ASCII are refused.
        QTest::addRow("non-ascii letter") << "añа@mail.com" << false;
    }
    void email() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(text), valid);
    }
};

QTEST_APPLESS_MAIN(TestSignatureText)
#include "test_signature_text.moc"
