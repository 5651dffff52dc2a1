#include "codecerror.h"

#include <QCoreApplication>

QString CodecErrorText(const CodecStatus &status)
{
    QString text;
    switch (status.error) {
    case CodecError::None:
        return {};
    case CodecError::CannotOpen:
        text = QStringLiteral("The file cannot be opened");
        break;
    case CodecError::TooShort:
        text = QStringLiteral("The file is too short for its picture");
        break;
    case CodecError::CannotRead:
        text = QStringLiteral("The file cannot be read");
        break;
    case CodecError::EmptyName:
        text = QStringLiteral("The variable name is empty");
        break;
    case CodecError::NameTooLong:
        text = QStringLiteral("The variable name is longer than 8 characters");
        break;
    case CodecError::FolderTooLong:
        text = QStringLiteral("The folder name is longer than 8 characters");
        break;
    case CodecError::CommentTooLong:
        text = QStringLiteral("The comment is longer than 40 characters");
        break;
    case CodecError::TooLarge:
        text = QStringLiteral("The picture is too large for a TI picture file");
        break;
    case CodecError::CannotWrite:
        text = QStringLiteral("The file cannot be written");
        break;
    case CodecError::OutOfMemory:
        text = QStringLiteral("There is not enough memory for the picture");
        break;
    }
    if (!status.detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(status.detail);
    return text + u'.';
}
