#pragma once

// The converter's way between a TI bitmap and 1-bit rows, by whole bytes
// instead of bit strings. It gives the same pixels as LoadTi92Picture and
// the same bytes as EncodeTi92Picture's bitmap.
//
// Packed rows: one row every stride bytes, most significant bit (leftmost
// pixel) first, a 1 bit black: the raster of a QImage::Format_Mono image
// whose colour 1 is black.

#include <QByteArray>
#include <QByteArrayView>

// Unpacks a TI bitmap of rows x cols (bytesPerRow(cols) bytes a row) into
// packed rows at pixels, stride >= bytesPerRow(cols) bytes apart. Every
// byte of each stride is written: bits beyond cols are 0. False, and
// nothing written, when a size is negative, the stride too small or the
// bitmap shorter than its rows.
bool DecodePackedBitmap(QByteArrayView bitmap, int rows, int cols, uchar *pixels, qsizetype stride);

// Packs rows x cols pixels of packed rows at pixels, stride bytes apart,
// into a TI bitmap of bytesPerRow(cols) bytes a row, appended to out. Bits
// beyond cols are ignored and written as 0. False, and nothing appended,
// when a size is negative or the stride too small.
bool EncodePackedBitmap(const uchar *pixels, qsizetype stride, int rows, int cols, QByteArray &out);
