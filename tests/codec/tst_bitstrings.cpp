#include "codec/bitstrings.h"
#include "corebridge.h"

#include <QTest>

class TestBitStrings : public QObject
{
    Q_OBJECT

private slots:
    void byteToBits_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("bits");
        QTest::newRow("zero") << 0 << "00000000";
        QTest::newRow("one") << 1 << "00000001";
        QTest::newRow("0x5A") << 0x5A << "01011010";
        QTest::newRow("0x80") << 0x80 << "10000000";
        QTest::newRow("255") << 255 << "11111111";
    }
    void byteToBits()
    {
        QFETCH(int, n);
        QFETCH(QString, bits);
        QCOMPARE(QtText(ByteToBits(n)), bits);
    }

    void wordToBits_data()
    {
        QTest::addColumn<int>("b0");
        QTest::addColumn<int>("b1");
        QTest::addColumn<QString>("bits");
        QTest::newRow("80 01") << 0x80 << 0x01 << "1000000000000001";
        QTest::newRow("00 FF negative") << 0x00 << 0xFF << "0000000011111111";
        QTest::newRow("FF FF") << 0xFF << 0xFF << "1111111111111111";
        QTest::newRow("01 80 most negative") << 0x00 << 0x80 << "0000000010000000";
    }
    void wordToBits()
    {
        QFETCH(int, b0);
        QFETCH(int, b1);
        QFETCH(QString, bits);
        QCOMPARE(QtText(WordToBits(static_cast<std::int16_t>(static_cast<std::uint16_t>(b0 + 256 * b1)))), bits);
    }

    // Every word: the two file bytes in file order, whatever its sign.
    void wordToBitsEveryWord()
    {
        for (int b1 = 0; b1 < 256; ++b1) {
            for (int b0 = 0; b0 < 256; ++b0) {
                const auto w = static_cast<std::int16_t>(static_cast<std::uint16_t>(b0 + 256 * b1));
                if (WordToBits(w) != ByteToBits(b0) + ByteToBits(b1))
                    QFAIL(qPrintable(QStringLiteral("bytes %1 %2").arg(b0).arg(b1)));
            }
        }
    }

    void bitsToByte_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<int>("value");
        QTest::newRow("msb") << "10000000" << 128;
        QTest::newRow("short string is left-aligned") << "1" << 128;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("extra characters ignored") << "000000011" << 1;
        QTest::newRow("0x5A") << "01011010" << 0x5A;
    }
    void bitsToByte()
    {
        QFETCH(QString, bits);
        QFETCH(int, value);
        QCOMPARE(BitsToByte(CoreText(bits)), value);
    }

    void bitsRoundTripEveryByte()
    {
        for (int n = 0; n < 256; ++n)
            QCOMPARE(BitsToByte(ByteToBits(n)), n);
    }

    void hexText_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 0x7u << 2 << "07";
        QTest::newRow("upper case") << 0xDFu << 2 << "DF";
        QTest::newRow("a word") << 0x35Bu << 4 << "035B";
        QTest::newRow("more digits than the width") << 0x12345u << 4 << "12345";
        QTest::newRow("zero, no width") << 0u << 0 << "0";
        QTest::newRow("wider than any number") << 0xABu << 20 << "000000000000000000AB";
    }
    void hexText()
    {
        QFETCH(uint, value);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(QtText(HexText(value, width)), text);
    }

    void readFileByte()
    {
        const QByteArray bytes("\x07\xDF\x00", 3);
        const ByteView file = CoreBytes(bytes);
        QCOMPARE(std::get<std::string>(ReadFileByte(file, 0, ByteMode::Hex)), "07");
        QCOMPARE(std::get<std::string>(ReadFileByte(file, 1, ByteMode::Hex)), "DF");
        QCOMPARE(std::get<int>(ReadFileByte(file, 1, ByteMode::Value)), 0xDF);
        QCOMPARE(std::get<int>(ReadFileByte(file, 2, ByteMode::Value)), 0);
        // Nothing at all, not a value, where no byte is.
        QVERIFY(std::holds_alternative<std::monostate>(ReadFileByte(file, 3, ByteMode::Value)));
        QVERIFY(std::holds_alternative<std::monostate>(ReadFileByte(file, 1000, ByteMode::Hex)));
        QVERIFY(std::holds_alternative<std::monostate>(ReadFileByte(file, -1, ByteMode::Value)));
    }
};

QTEST_APPLESS_MAIN(TestBitStrings)
#include "tst_bitstrings.moc"
