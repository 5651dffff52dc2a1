// The import window on a real X server, at scale 1 and on a scaled screen
// (QT_SCALE_FACTOR in the test's environment): File > Import picture...
// opens Qt's own Open dialog, a photograph chosen there opens the window,
// its preview follows a slider moved from the keyboard and shows each
// calculator pixel as a whole square of screen pixels, OK puts exactly the
// preview's pixels on the canvas at the target's size, and Cancel leaves
// the canvas as it was.
#include "commandtest.h"
#include "testpictures.h"
#include "ui/importwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the preview label shows, one screen pixel per pixel of its pixmap.
QImage previewShown(const ImportWindow *window)
{
    const auto *label = window->findChild<QLabel *>(QStringLiteral("preview"));
    return label ? label->pixmap().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Why the preview is not the picture at the window's zoom; empty when it is.
QString previewMismatch(const ImportWindow *window)
{
    const QImage shown = previewShown(window);
    const QImage &picture = window->picture();
    const int zoom = window->zoom();
    if (shown.size() != picture.size() * zoom)
        return QStringLiteral("preview %1 x %2 for %3 x %4 at %5")
            .arg(shown.width()).arg(shown.height()).arg(picture.width()).arg(picture.height()).arg(zoom);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != picture.pixel(x / zoom, y / zoom))
                return QStringLiteral("preview pixel (%1, %2)").arg(x).arg(y);
    return {};
}

} // namespace

class TestXvfbImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void okPutsThePreviewOnTheCanvas();
    void cancelLeavesTheCanvas();

private:
    QTemporaryDir m_dir;
    QString m_photo;
};

void TestXvfbImport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_photo = m_dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(TestPhotograph(640, 480, 5).save(m_photo, "JPEG", 90));
}

void TestXvfbImport::okPutsThePreviewOnTheCanvas()
{
    TestWindow window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    QImage seenBefore;
    QImage seenAfter;
    QImage chosen;
    QString mismatch;
    QStringList unnamed;
    ModalScript script({ChooseFile(m_photo), [&](QWidget *modal) {
        auto *import = qobject_cast<ImportWindow *>(modal);
        QVERIFY2(import, qPrintable(modal->metaObject()->className()));
        QVERIFY(QTest::qWaitForWindowExposed(import));
        // Every control takes the keyboard, and a slider, which shows no
        // text, is named for a screen reader; nothing else hides its text.
        for (QWidget *control : import->findChildren<QWidget *>()) {
            if (qobject_cast<QSlider *>(control) && control->accessibleName().isEmpty())
                unnamed << control->objectName();
            if ((qobject_cast<QComboBox *>(control) || qobject_cast<QSlider *>(control) || qobject_cast<QCheckBox *>(control))
                && control->focusPolicy() == Qt::NoFocus)
                unnamed << control->objectName() + QStringLiteral(" (no keyboard)");
            if (auto *box = qobject_cast<QCheckBox *>(control); box && !box->accessibleName().isEmpty())
                unnamed << box->objectName() + QStringLiteral(" (named over its text)");
        }
        // The TI-89, from the keyboard: fitted into its screen at its own shape.
        auto *target = import->findChild<QComboBox *>(QStringLiteral("target"));
        target->setFocus();
        while (!target->currentText().startsWith(QStringLiteral("TI-89")) && target->currentIndex() + 1 < target->count())
            QTest::keyClick(target, Qt::Key_Down);
        QCOMPARE(import->picture().size(), QSize(103, 77));
        seenBefore = import->picture();
        mismatch = previewMismatch(import);
        auto *brightness = import->findChild<QSlider *>(QStringLiteral("brightness"));
        brightness->setFocus();
        QTest::keyClick(brightness, Qt::Key_PageUp);
        QTest::keyClick(brightness, Qt::Key_PageUp);
        QCOMPARE(brightness->value(), 20);
        seenAfter = import->picture();
        if (mismatch.isEmpty())
            mismatch = previewMismatch(import);
        chosen = import->picture();
        import->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }});
    window.form.findChild<QAction *>(QStringLiteral("import"))->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(script.seen().first().kind, ModalSeen::FileDialog);
    QVERIFY(script.seen().first().qtDialog);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Brighter: fewer black pixels, and the preview moved with the slider.
    QVERIFY(seenBefore != seenAfter);
    const auto blacks = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        return n;
    };
    QVERIFY(blacks(seenAfter) < blacks(seenBefore));
    // Dithered, neither all black nor all white.
    QVERIFY(blacks(chosen) > chosen.width() * chosen.height() / 10);
    QVERIFY(blacks(chosen) < chosen.width() * chosen.height() * 9 / 10);

    QCOMPARE(QSize(window.canvas().innerWidth(), window.canvas().innerHeight()), QSize(103, 77));
    QCOMPARE(window.canvas().image().convertToFormat(QImage::Format_RGB32), chosen);
    QCOMPARE(window.text1Text(), QStringLiteral("Bitmap picture"));
}

void TestXvfbImport::cancelLeavesTheCanvas()
{
    TestWindow window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    const QImage before = TestPattern(40, 20);
    window.canvas().setBitmap(before);
    const QImage canvasBefore = window.canvas().image();
    const QString textBefore = window.text1Text();
    ModalScript script({ChooseFile(m_photo), [&](QWidget *modal) {
        auto *import = qobject_cast<ImportWindow *>(modal);
        QVERIFY(import);
        auto *contrast = import->findChild<QSlider *>(QStringLiteral("contrast"));
        contrast->setFocus();
        QTest::keyClick(contrast, Qt::Key_PageDown);
        import->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    }});
    window.form.findChild<QAction *>(QStringLiteral("import"))->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(window.canvas().image(), canvasBefore);
    QCOMPARE(window.text1Text(), textBefore);
}

QTEST_MAIN(TestXvfbImport)
#include "tst_xvfb_import.moc"
