#include "codec/ti8xgroup.h"

#include "codec/ti8xformat.h"
#include "common/bytes.h"

#include <QHash>

QList<Ti8xEntry> Ti8xEntriesOf(const QByteArray &file)
{
    QList<Ti8xEntry> entries;
    const TiModel model = TiModelOfSignature(file);
    const int headerSize = model == TiModel::Ti83 ? Ti8x::ShortEntryHeader : Ti8x::LongEntryHeader;
    const TiFile parsed = ParseTi8xFile(file, model, false);
    for (const TiVariable &var : parsed.variables) {
        const qint64 entry = var.dataOffset - Ti8x::entryPrefix(headerSize);
        entries.append({var.type, file.mid(entry + Ti8x::EntryNameAt, Ti8x::EntryNameSize), var.version,
                        var.archived, file.mid(var.dataOffset, var.dataSize)});
    }
    return entries;
}

Result<QStringList> TiGroupTokenNames(const QList<std::pair<TiPictureKind, QString>> &pictures)
{
    // Pictures and colour pictures share the Pic names.
    QHash<QString, QString> takenBy;   // a name -> its picture's own name
    QStringList names(pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const auto &[kind, own] = pictures.at(i);
        if (const Result<TiToken> token = ParseTiTokenName(own, kind); token.ok() && !takenBy.contains(token->name)) {
            takenBy.insert(token->name, own);
            names[i] = token->name;
        }
    }
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        if (!names.at(i).isEmpty())
            continue;
        const std::span<const TiTokenName> tokens = TiTokenNames(pictures.at(i).first);
        for (const TiTokenName &token : tokens) {
            if (!takenBy.contains(QLatin1String(token.name))) {
                names[i] = QLatin1String(token.name);
                takenBy.insert(names.at(i), {});
                break;
            }
        }
        if (names.at(i).isEmpty()) {
            return CodecStatus{CodecError::NotATokenName,
                               QStringLiteral("a group holds at most %1 pictures named %2 to %3 and %4")
                                   .arg(QString::number(tokens.size()), QLatin1String(tokens.front().name),
                                        QLatin1String(tokens[tokens.size() - 2].name),
                                        QLatin1String(tokens.back().name))};
        }
    }
    return names;
}
