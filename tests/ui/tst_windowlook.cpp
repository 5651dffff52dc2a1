/*
 * Checks that SansFont() picks the same face as a font given the whole list of preferred families.
 * It compares the resolved faces first, then the family names the font asks for.
 */
#include "ui/windowlook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include <algorithm>

class TestWindowLook : public QObject
{
    Q_OBJECT

private slots:
    // The window fonts ask for a single installed family, and get the
    // face that asking for the whole list would give, at every size used.
    void fontIsTheListsFace_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("small") << SmallFontPixels << false;
        QTest::newRow("title") << TitleFontPixels << true;
    }
    void fontIsTheListsFace()
    {
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFont whole;
        whole.setFamilies(WindowFontFamilies());
        // Steers the fallback if none of the listed families is installed.
        whole.setStyleHint(QFont::SansSerif);
        whole.setPixelSize(pixels);
        whole.setBold(bold);
        const QFont font = SansFont(pixels, bold);
        // QFontInfo describes the face really found, while QFont only repeats what was requested.
        QCOMPARE(QFontInfo(font).family(), QFontInfo(whole).family());
        QCOMPARE(QFontInfo(font).pixelSize(), pixels);
        QCOMPARE(QFontInfo(font).bold(), bold);

        const QStringList installed = QFontDatabase::families();
        const auto isInstalled = [&](const QString &family) { return installed.contains(family, Qt::CaseInsensitive); };
        const QStringList preferred = WindowFontFamilies();
        // The list is in order of preference, so the first installed family is the expected one.
        const auto first = std::find_if(preferred.begin(), preferred.end(), isInstalled);
        // With none installed, the font must keep the whole list.
        if (first == preferred.end())
            QCOMPARE(font.families(), preferred);
        else
            QCOMPARE(font.families(), QStringList{*first});
    }
};

QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
