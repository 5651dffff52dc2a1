// The core's text and file names, on the C++ standard library: UTF-8 read
// a character at a time, Latin-1 each way, and a path's name and suffix,
// each against what Qt, which the programs took them from, makes of the
// same bytes.
#include "common/text.h"
#include "corebridge.h"

#include <QFileInfo>
#include <QTest>

class TestCoreText : public QObject
{
    Q_OBJECT

private slots:
    void characters_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QList<uint>>("characters");
        const uint bad = 0xFFFD;
        QTest::newRow("ASCII") << QByteArray("Pic1") << QList<uint>{'P', 'i', 'c', '1'};
        QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << QList<uint>{0xE9};
        QTest::newRow("three bytes") << QByteArray("\xE2\x9C\x93") << QList<uint>{0x2713};
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << QList<uint>{0x1F600};
        QTest::newRow("the last character") << QByteArray("\xF4\x8F\xBF\xBF") << QList<uint>{0x10FFFF};
        // No byte of a broken sequence passes for a character.
        QTest::newRow("cut short") << QByteArray("a\xE2\x9C") << QList<uint>{'a', bad, bad};
        QTest::newRow("a lone continuation") << QByteArray("\x80z") << QList<uint>{bad, 'z'};
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QList<uint>{bad, bad};
        QTest::newRow("overlong in three") << QByteArray("\xE0\x80\xAF") << QList<uint>{bad, bad, bad};
        QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << QList<uint>{bad, bad, bad};
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QList<uint>{bad, bad, bad, bad};
        QTest::newRow("a continuation missing") << QByteArray("\xC3" "A") << QList<uint>{bad, 'A'};
    }
    void characters()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QList<uint>, characters);
        const std::string text = utf8.toStdString();
        QList<uint> read;
        for (std::size_t at = 0; at < text.size();)
            read << uint(NextCharacter(text, at));
        QCOMPARE(read, characters);
        QCOMPARE(CharacterCount(text), std::size_t(characters.size()));
        // Valid text reads as Qt reads it, and is written back the same.
        if (!characters.contains(0xFFFD)) {
            QCOMPARE(read, QString::fromUtf8(utf8).toUcs4());
            std::string again;
            for (const uint c : read)
                again += Utf8Of(char32_t(c));
            QCOMPARE(again, text);
        }
    }

    // Every byte is a Latin-1 character, and comes back as the byte it was;
    // a character no byte holds becomes "?", as QString::toLatin1 makes it.
    void latin1()
    {
        std::string bytes;
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
        const std::string text = Latin1ToUtf8(bytes);
        QCOMPARE(QtText(text), QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
        QCOMPARE(Utf8ToLatin1(text), bytes);
        QCOMPARE(Utf8ToLatin1(CoreText(QStringLiteral("caf\u00E9 \u2713"))), std::string("caf\xE9 ?"));
    }

    void namesOfPaths_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"a.92i", "dir/b.9XI", "dir.x/c", "dir/", "x.", ".bashrc", "a/.hidden.8xg",
                                 "two.dots.png", "/", "", "plain", "a/b/c.d.e", "./p.83i", "../q"})
            QTest::newRow(path) << QString::fromLatin1(path);
        QTest::newRow("beyond ASCII") << QStringLiteral("Fotos/\u00C9t\u00E9.jpeg");
    }
    void namesOfPaths()
    {
        QFETCH(QString, path);
        const std::string given = CoreText(path);
        QCOMPARE(QtText(FileNameOf(given)), QFileInfo(path).fileName());
        QCOMPARE(QtText(SuffixOf(given)), QFileInfo(path).suffix());
    }
};

QTEST_APPLESS_MAIN(TestCoreText)
#include "tst_coretext.moc"
