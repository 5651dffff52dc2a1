#include "cli/commands.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/report.h"
#include "codec/ti8xformat.h"


#include <algorithm>

// corvane-convert formats: every kind of file the converter knows, from
// the family's table and the converter's own.

namespace {

struct Row
{
    QString suffix;
    QString model;
    QString screen;
    QString colours;
    bool read = true;
};

QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(QString::number(size.width()), QString::number(size.height()));
}

// The screen, and the picture's stored size where that differs: a Z80
// picture stores a column the screen does not show, as info's Cols says.
QString screenText(QSize screen, QSize stored)
{
    if (!stored.isValid() || stored == screen)
        return sizeText(screen);
    return QStringLiteral("%1 shown, %2 stored")
        .arg(sizeText(screen), stored.height() == screen.height() ? QString::number(stored.width()) : sizeText(stored));
}

QString coloursOf(TiPictureKind kind)
{
    switch (kind) {
    case TiPictureKind::Colour:
        return QStringLiteral("%1 and transparent").arg(QString::number(Ti8x::PaletteSize - 1));
    case TiPictureKind::Image:
        return QStringLiteral("65536");
    case TiPictureKind::Monochrome:
    case TiPictureKind::None:
        break;
    }
    return QStringLiteral("2");
}

QList<Row> rows()
{
    QList<Row> rows;
    const auto add = [&rows](const QString &suffix, const QString &model, const QString &screen, const QString &colours) {
        // Two models sharing a kind (the CE's groups) share its row.
        for (Row &row : rows) {
            if (row.suffix == suffix) {
                row.model += QStringLiteral(", ") + model;
                return;
            }
        }
        rows.append({suffix, model, screen, colours});
    };
    for (const TiModelFacts &model : TiFamilyModels()) {
        const QString name = QLatin1String(model.name);
        const TiPictureKind picture = TiPictureKindOfSuffix(model.pictureSuffix);
        const QString screen = screenText(QtSize(model.graphScreen), picture == TiPictureKind::None
                                                                         ? QSize() : QtSize(TiPictureKindFactsOf(picture).size));
        const bool ce = model.imageSuffix != nullptr;
        add(QLatin1String(model.pictureSuffix), name, screen, coloursOf(ce ? TiPictureKind::Colour : TiPictureKind::None));
        if (ce)
            add(QLatin1String(model.imageSuffix), name, sizeText(QtSize(TiPictureKindFactsOf(TiPictureKind::Image).size)),
                coloursOf(TiPictureKind::Image));
    }
    for (const TiModelFacts &model : TiFamilyModels())
        add(QLatin1String(model.groupSuffix), QLatin1String(model.name), QStringLiteral("group"), QStringLiteral("-"));
    const ImageWork *work = Imaging();
    const QList<QByteArray> readable = work ? work->readableFormats() : QList<QByteArray>();
    for (const OutputKindFacts &kind : OutputKinds()) {
        if (kind.format) {
            rows.append({SuffixOf(kind.kind), QStringLiteral("image file"), QStringLiteral("any"),
                         kind.kind == OutputKind::Pbm ? QStringLiteral("2") : QStringLiteral("any"),
                         readable.contains(kind.format)});
        }
    }
    return rows;
}

} // namespace

QString FormatsTable()
{
    const QList<Row> table = rows();
    const QStringList heads{QStringLiteral("KIND"), QStringLiteral("MODEL"), QStringLiteral("SCREEN"),
                            QStringLiteral("COLOURS"), QStringLiteral("READ"), QStringLiteral("WRITE")};
    QList<QStringList> lines{heads};
    for (const Row &row : table) {
        lines.append({row.suffix, row.model, row.screen, row.colours, row.read ? QStringLiteral("yes") : QStringLiteral("no"),
                      OutputKindOfSuffix(row.suffix) ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    QList<qsizetype> widths(heads.size(), 0);
    for (const QStringList &line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths.at(i), line.at(i).size());
    }
    QString text;
    for (const QStringList &line : lines) {
        QString out;
        for (qsizetype i = 0; i < line.size(); ++i)
            out += i + 1 < line.size() ? line.at(i).leftJustified(widths.at(i) + 2) : line.at(i);
        text += out + u'\n';
    }
    return text;
}

int RunFormats(const Request &)
{
    Output output;
    output.print(FormatsTable());
    return Finished(output, ConverterDone);
}
