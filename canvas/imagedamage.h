#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Why a JPEG, PNG or GIF file cannot hold its whole picture, from its
// structure alone, before a decoder that would show what it has is asked:
// a JPEG without its end marker, a PNG cut before IEND or failing a
// chunk's CRC, a GIF cut inside a frame. Nothing for a sound file, or one
// of another format.
std::optional<QString> ImageDamage(const QByteArray &bytes);
