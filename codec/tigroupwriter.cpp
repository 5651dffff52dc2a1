#include "codec/tigroupwriter.h"

#include "codec/ti92format.h"
#include "codec/ti92writer.h"

#include <QMap>

namespace {

// libtifiles, and with it the link software, reads no file of 8 MiB or
// more; the table's count is 16 bits wide.
constexpr qint64 MostGroupFileBytes = (qint64(8) << 20) - 1;
constexpr qint64 MostTableEntries = 0xFFFF;
constexpr qint64 EntrySize = 16;
constexpr qint64 DataFraming = 4 + 2;  // the reserved bytes before a variable's data, the checksum after

void appendLe16(QByteArray &out, unsigned value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void appendLe32(QByteArray &out, quint32 value)
{
    appendLe16(out, value & 0xFFFF);
    appendLe16(out, value >> 16);
}

void appendName(QByteArray &out, const QString &name)
{
    QByteArray bytes = name.toLatin1();
    bytes.append(Ti92::VarNameSize - bytes.size(), '\0');
    out.append(bytes);
}

} // namespace

QByteArray TiPictureDataOf(const QByteArray &pictureFile)
{
    const int dataSize = static_cast<unsigned char>(pictureFile.at(Ti92::DataSizeOffset)) << 8
                       | static_cast<unsigned char>(pictureFile.at(Ti92::DataSizeOffset + 1));
    return pictureFile.mid(Ti92::DataSizeOffset, 2 + dataSize);
}

Result<QByteArray> EncodeTiGroup(TiModel model, const QString &comment, const QList<TiGroupEntry> &entries)
{
    if (const CodecStatus check = CheckTiField(comment, Ti92::CommentSize, CodecError::CommentTooLong); !check.ok())
        return {check, {}};
    for (const TiGroupEntry &entry : entries) {
        for (const CodecStatus &check : {entry.name.isEmpty() ? CodecStatus{CodecError::EmptyName, {}}
                                                              : CheckTiField(entry.name, Ti92::VarNameSize, CodecError::NameTooLong),
                                         CheckTiField(entry.folder, Ti92::FolderSize, CodecError::FolderTooLong)}) {
            if (!check.ok())
                return {check, {}};
        }
    }

    // The folders in the order they first come, each with its variables.
    QList<QString> folders;
    QMap<QString, QList<const TiGroupEntry *>> byFolder;
    for (const TiGroupEntry &entry : entries) {
        if (!byFolder.contains(entry.folder))
            folders.append(entry.folder);
        byFolder[entry.folder].append(&entry);
    }

    const qint64 tableEntries = entries.size() + folders.size();
    if (tableEntries > MostTableEntries) {
        return {{CodecError::GroupTooLarge, QStringLiteral("%1 table entries of at most %2")
                                                .arg(QString::number(tableEntries), QString::number(MostTableEntries))},
                {}};
    }
    qint64 fileSize = Ti92::DataOffset + EntrySize * (tableEntries - 1);
    for (const TiGroupEntry &entry : entries)
        fileSize += entry.data.size() + DataFraming;
    if (fileSize > MostGroupFileBytes) {
        return {{CodecError::GroupTooLarge, QStringLiteral("%1 bytes of at most %2")
                                                .arg(QString::number(fileSize), QString::number(MostGroupFileBytes))},
                {}};
    }
    QByteArray out;
    out.append(TiModelFactsOf(model).written, Ti92::SignatureSize);
    out.append("\x01\x00", 2);
    appendName(out, QString::fromLatin1(TiDefaultFolder));
    QByteArray commentBytes = comment.toLatin1();
    commentBytes.append(Ti92::CommentSize - commentBytes.size(), '\0');
    out.append(commentBytes);
    appendLe16(out, unsigned(tableEntries));

    // A folder's entry points where its first variable's data starts.
    quint32 offset = quint32(Ti92::DataOffset + EntrySize * (tableEntries - 1));
    for (const QString &folder : std::as_const(folders)) {
        const QList<const TiGroupEntry *> &members = byFolder[folder];
        appendLe32(out, offset);
        appendName(out, folder);
        out.append(char(TiFolderType)).append('\0');
        appendLe16(out, unsigned(members.size()));
        for (const TiGroupEntry *entry : members) {
            appendLe32(out, offset);
            appendName(out, entry->name);
            out.append(char(entry->type)).append('\0');
            appendLe16(out, 0);
            offset += quint32(entry->data.size() + DataFraming);
        }
    }
    appendLe32(out, offset);
    out.append(char(Ti92::MarkerFirst)).append(char(Ti92::MarkerSecond));

    for (const QString &folder : std::as_const(folders)) {
        for (const TiGroupEntry *entry : byFolder[folder]) {
            out.append(QByteArray(4, '\0'));
            out.append(entry->data);
            appendLe16(out, Ti92Checksum(entry->data));
        }
    }
    return {{}, out};
}
