#include "viewerreport.h"
#include "testfiles.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

QString kindName(ModalSeen::Kind kind)
{
    switch (kind) {
    case ModalSeen::FileDialog:
        return QStringLiteral("file dialog");
    case ModalSeen::Message:
        return QStringLiteral("message");
    case ModalSeen::Other:
        break;
    }
    return QStringLiteral("other");
}

QString describe(const QList<ModalSeen> &windows)
{
    QStringList lines;
    for (const ModalSeen &seen : windows)
        lines << QStringLiteral("%1 \"%2\": %3").arg(kindName(seen.kind), seen.title, seen.text);
    return lines.isEmpty() ? QStringLiteral("no window") : lines.join(QStringLiteral("; "));
}

} // namespace

ViewerReport ViewerReport::of(const Form1 &form, const QList<ModalSeen> &windows)
{
    ViewerReport report;
    report.windows = windows;
    report.text1 = form.findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->toPlainText();
    const PictureCanvas &canvas = form.canvasBox()->canvas();
    report.canvas = QSize(canvas.innerWidth(), canvas.innerHeight());
    report.image = canvas.image().convertToFormat(QImage::Format_RGB32);
    report.pointerNormal = QGuiApplication::overrideCursor() == nullptr;
    report.loadl = form.findChild<QLabel *>(QStringLiteral("loadl"))->text();
    return report;
}

QJsonObject ViewerReport::toJson() const
{
    QJsonArray list;
    for (const ModalSeen &seen : windows) {
        list.append(QJsonObject{{"kind", kindName(seen.kind)}, {"title", seen.title},
                                {"text", seen.text}, {"hourglass", seen.hourglass},
                                {"noIcon", seen.noIcon}, {"onlyOk", seen.onlyOk}});
    }
    return {{"windows", list},
            {"text1", text1},
            {"canvas", QJsonArray{canvas.width(), canvas.height()}},
            {"image", QString::fromLatin1(ImageBytes(image, "PNG").toBase64())},
            {"pointerNormal", pointerNormal},
            {"loadl", loadl}};
}

ViewerReport ViewerReport::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(json, &parseError).object();
    ViewerReport report;
    if (parseError.error != QJsonParseError::NoError || !object.contains(u"windows")) {
        *error = QStringLiteral("not a report: %1").arg(QString::fromUtf8(json.left(400)));
        return report;
    }
    for (const QJsonValue value : object.value(u"windows").toArray()) {
        const QJsonObject window = value.toObject();
        ModalSeen seen;
        const QString kind = window.value(u"kind").toString();
        seen.kind = kind == u"message" ? ModalSeen::Message
                  : kind == u"file dialog" ? ModalSeen::FileDialog : ModalSeen::Other;
        seen.title = window.value(u"title").toString();
        seen.text = window.value(u"text").toString();
        seen.hourglass = window.value(u"hourglass").toBool();
        seen.noIcon = window.value(u"noIcon").toBool();
        seen.onlyOk = window.value(u"onlyOk").toBool();
        report.windows << seen;
    }
    report.text1 = object.value(u"text1").toString();
    const QJsonArray canvas = object.value(u"canvas").toArray();
    report.canvas = QSize(canvas.at(0).toInt(), canvas.at(1).toInt());
    report.image.loadFromData(QByteArray::fromBase64(object.value(u"image").toString().toLatin1()), "PNG");
    report.image = report.image.convertToFormat(QImage::Format_RGB32);
    report.pointerNormal = object.value(u"pointerNormal").toBool();
    report.loadl = object.value(u"loadl").toString();
    return report;
}

void VerifyViewer(const ViewerReport &seen, const QString &path, const ViewerExpected &expected)
{
    QList<ModalSeen> messages;
    for (const ModalSeen &window : seen.windows) {
        if (window.kind == ModalSeen::Message)
            messages << window;
    }
    const bool wantMessage = !expected.reason.isEmpty() || !expected.plainMessage.isEmpty();
    QVERIFY2(messages.size() == (wantMessage ? 1 : 0), qPrintable(describe(seen.windows)));
    if (!expected.reason.isEmpty()) {
        const ModalSeen &message = messages.first();
        for (const QString &part : expected.reason)
            VerifyFailureMessage(message, path, part);
        QVERIFY2(!message.hourglass, "the pointer is normal while the message is open");
    } else if (!expected.plainMessage.isEmpty()) {
        VerifyPlainMessage(messages.first(), expected.plainMessage);
    }
    if (QTest::currentTestFailed())
        return;

    QVERIFY(seen.pointerNormal);
    QCOMPARE(seen.text1, expected.text1);
    QCOMPARE(seen.canvas, expected.canvas);
    if (expected.picture.isNull()) {
        QVERIFY(IsBlank(seen.image));
    } else {
        QCOMPARE(seen.image, expected.picture);
    }
    if (!expected.loadl.isNull())
        QCOMPARE(seen.loadl, expected.loadl);
}

QImage PictureFixture(const QString &relative)
{
    QImage image(QStringLiteral(CORVANE_TEST_DATA "/") + relative);
    if (image.isNull())
        qFatal("missing picture fixture %s", qPrintable(relative));
    return image.convertToFormat(QImage::Format_RGB32);
}
