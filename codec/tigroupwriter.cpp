#include "codec/tigroupwriter.h"

#include "codec/ti92format.h"
#include "common/bytes.h"

#include <QMap>

namespace {

// libtifiles, and with it the link software, reads no file of 8 MiB or
// more; the table's count is 16 bits wide.
constexpr qint64 MostGroupFileBytes = (qint64(8) << 20) - 1;
constexpr qint64 MostTableEntries = 0xFFFF;
// The reserved bytes before a variable's data, the checksum after.
constexpr qint64 DataFraming = Ti92::ReservedSize + 2;

void appendField(QByteArray &out, const QString &text, int size)
{
    out.append(text.toLatin1().leftJustified(size, '\0', true));
}

// One entry of the variable table.
void appendEntry(QByteArray &out, quint32 offset, const QString &name, int type, int count)
{
    AppendLe32(out, offset);
    appendField(out, name, Ti92::VarNameSize);
    out.append(char(type)).append('\0');
    AppendLe16(out, quint32(count));
}

} // namespace

QByteArray TiPictureDataOf(const QByteArray &pictureFile)
{
    return pictureFile.mid(Ti92::DataSizeOffset, 2 + Be16At(pictureFile, Ti92::DataSizeOffset));
}

Result<QByteArray> EncodeTiGroup(TiModel model, const QString &comment, const QList<TiGroupEntry> &entries)
{
    if (const CodecStatus check = CheckTiField(comment, Ti92::CommentSize, CodecError::CommentTooLong); !check.ok())
        return check;
    for (const TiGroupEntry &entry : entries) {
        for (const CodecStatus &check : {entry.name.isEmpty() ? CodecStatus{CodecError::EmptyName, {}}
                                                              : CheckTiField(entry.name, Ti92::VarNameSize, CodecError::NameTooLong),
                                         CheckTiField(entry.folder, Ti92::FolderSize, CodecError::FolderTooLong)}) {
            if (!check.ok())
                return check;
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
        return CodecStatus{CodecError::GroupTooLarge, QStringLiteral("%1 table entries of at most %2")
                                                          .arg(QString::number(tableEntries), QString::number(MostTableEntries))};
    }
    const qint64 tableEnd = Ti92::GroupTableOffset + Ti92::GroupEntrySize * tableEntries;
    qint64 fileSize = tableEnd + Ti92::GroupTableTrailer;
    for (const TiGroupEntry &entry : entries)
        fileSize += entry.data.size() + DataFraming;
    if (fileSize > MostGroupFileBytes) {
        return CodecStatus{CodecError::GroupTooLarge, QStringLiteral("%1 bytes of at most %2")
                                                          .arg(QString::number(fileSize), QString::number(MostGroupFileBytes))};
    }
    QByteArray out;
    out.append(TiModelFactsOf(model).written, Ti92::SignatureSize);
    out.append("\x01\x00", 2);
    appendField(out, QString::fromLatin1(TiDefaultFolder), Ti92::FolderSize);
    appendField(out, comment, Ti92::CommentSize);
    AppendLe16(out, quint32(tableEntries));

    // A folder's entry points where its first variable's data starts.
    auto offset = quint32(tableEnd + Ti92::GroupTableTrailer);
    for (const QString &folder : std::as_const(folders)) {
        const QList<const TiGroupEntry *> &members = byFolder[folder];
        appendEntry(out, offset, folder, Ti92::FolderType, int(members.size()));
        for (const TiGroupEntry *entry : members) {
            appendEntry(out, offset, entry->name, entry->type, 0);
            offset += quint32(entry->data.size() + DataFraming);
        }
    }
    AppendLe32(out, offset);
    out.append(char(Ti92::MarkerFirst)).append(char(Ti92::MarkerSecond));

    for (const QString &folder : std::as_const(folders)) {
        for (const TiGroupEntry *entry : byFolder[folder]) {
            out.append(QByteArray(Ti92::ReservedSize, '\0'));
            out.append(entry->data);
            AppendLe16(out, ByteSum(entry->data));
        }
    }
    return out;
}
