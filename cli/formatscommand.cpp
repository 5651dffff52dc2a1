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

QString coloursOf(const TiKind &kind)
{
    switch (ColoursOf(kind)) {
    case TiColours::Palette:
        return QStringLiteral("%1 and transparent").arg(QString::number(Ti8x::PaletteSize - 1));
    case TiColours::Rgb565:
        return QStringLiteral("65536");
    case TiColours::OwnPalette:
        return QStringLiteral("up to 256 of 65536");
    case TiColours::BlackWhite:
        break;
    }
    return QStringLiteral("2");
}

QString text(std::string_view words)
{
    return QtText(std::string(words));
}

// A model as the lists name it, with the calculators that share its files.
QString modelText(TiModel model)
{
    const TiModelRow &row = TiModelRowOf(model);
    return row.alsoFor.empty() ? text(row.name) : QStringLiteral("%1, %2").arg(text(row.name), text(row.alsoFor));
}

QList<Row> rows()
{
    QList<Row> rows;
    for (const TiKind &kind : TiKinds) {
        if (kind.role == TiRole::Group) {
            // A group holds the kinds that go into it: the CE's in a .8xg.
            QStringList models{modelText(kind.model)};
            for (const TiKind &member : TiKinds) {
                if (member.group == kind.id && !models.contains(modelText(member.model)))
                    models << modelText(member.model);
            }
            rows.append({text(kind.id), models.join(QStringLiteral(", ")), QStringLiteral("group"), QStringLiteral("-")});
            continue;
        }
        // An image is shown enlarged; its own pixels are what it stores.
        const QString screen = kind.zoom > 1 ? sizeText(QtSize(StoredSize(kind)))
                                             : screenText(QtSize(kind.shown), FixedSize(kind) ? QtSize(StoredSize(kind)) : QSize());
        rows.append({text(kind.id), modelText(kind.model), screen, coloursOf(kind)});
    }
    const ImageWork *work = Imaging();
    const QList<QByteArray> readable = work ? work->readableFormats() : QList<QByteArray>();
    for (const OutputKind &kind : OutputKinds()) {
        if (kind.format()) {
            rows.append({SuffixOf(kind), QStringLiteral("image file"), QStringLiteral("any"),
                         kind == PbmKind ? QStringLiteral("2") : QStringLiteral("any"), readable.contains(kind.format())});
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
