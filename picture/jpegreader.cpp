#include "picture/imagefiles.h"

#include "picture/decodesize.h"
#include "picture/imagedamage.h"

// jpeglib.h wants the C library's FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <string>

namespace {

// libjpeg's failures come back by longjmp: everything the jump crosses is
// plain data, made before the first setjmp.
struct JpegSession
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};
    bool created = false;
};

extern "C" void jpegFailed(j_common_ptr info)
{
    auto *session = reinterpret_cast<JpegSession *>(info->client_data);
    (*info->err->format_message)(info, session->message);
    std::longjmp(session->failed, 1);
}

// Warnings (data cut short, a marker out of place) are not printed: the
// structure check has said what matters before the decoder runs.
extern "C" void jpegWarned(j_common_ptr) {}

// Little-endian 0xAARRGGBB is blue, green, red, alpha in memory.
constexpr J_COLOR_SPACE RasterColours = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

void startSession(JpegSession &session)
{
    session.info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = jpegFailed;
    session.errors.output_message = jpegWarned;
    session.info.client_data = &session;
}

bool readHeader(JpegSession &session, ByteView bytes)
{
    if (setjmp(session.failed))
        return false;
    jpeg_create_decompress(&session.info);
    session.created = true;
    jpeg_mem_src(&session.info, reinterpret_cast<const unsigned char *>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&session.info, TRUE);
    return true;
}

// The output's size at eighths / 8 of the whole.
bool scaleTo(JpegSession &session, int eighths, bool cmyk)
{
    if (setjmp(session.failed))
        return false;
    session.info.scale_num = unsigned(eighths);
    session.info.scale_denom = 8;
    session.info.out_color_space = cmyk ? JCS_CMYK : RasterColours;
    jpeg_calc_output_dimensions(&session.info);
    return true;
}

// Every row into rows of stride bytes from first on, four bytes a pixel.
bool decodeRows(JpegSession &session, std::uint8_t *first, std::ptrdiff_t stride)
{
    if (setjmp(session.failed))
        return false;
    jpeg_start_decompress(&session.info);
    while (session.info.output_scanline < session.info.output_height) {
        JSAMPROW row = first + std::ptrdiff_t(session.info.output_scanline) * stride;
        jpeg_read_scanlines(&session.info, &row, 1);
    }
    jpeg_finish_decompress(&session.info);
    return true;
}

void endSession(JpegSession &session)
{
    if (session.created)
        jpeg_destroy_decompress(&session.info);
}

bool beyond(Size size, const std::optional<Size> &most)
{
    return most && (size.width > most->width || size.height > most->height);
}

// Adobe's CMYK, as libjpeg gives it (inverted), in RGB: each channel
// darkened by black.
void cmykToRgb(Raster &raster)
{
    for (int y = 0; y < raster.height; ++y) {
        std::uint8_t *p = raster.line(y);
        for (int x = 0; x < raster.width; ++x, p += 4) {
            const int k = p[3];
            const Argb rgb = ArgbOf(k * p[0] / 255, k * p[1] / 255, k * p[2] / 255);
            std::memcpy(p, &rgb, sizeof rgb);
        }
    }
}

} // namespace

std::optional<Size> JpegImageSize(ByteView bytes)
{
    if (!IsJpeg(bytes))
        return std::nullopt;
    JpegSession session;
    startSession(session);
    const bool header = readHeader(session, bytes);
    const Size size{int(session.info.image_width), int(session.info.image_height)};
    endSession(session);
    return header ? std::optional(size) : std::nullopt;
}

Result<DecodedRaster> ReadJpegImage(ByteView bytes, const ImageLimits &limits)
{
    if (!IsJpeg(bytes))
        return CodecStatus{CodecError::UnknownFileType, {}};
    JpegSession session;
    startSession(session);
    Result<DecodedRaster> read;
    const auto fail = [&](CodecStatus status) {
        endSession(session);
        read.status = std::move(status);
        return read;
    };

    const bool header = readHeader(session, bytes);
    if (header) {
        read->size = {int(session.info.image_width), int(session.info.image_height)};
        if (beyond(read->size, limits.most))
            return fail({CodecError::TooLarge, SizeDetail(read->size.width, read->size.height)});
    }
    // A decoder shows what a cut file has and says nothing of the rest;
    // each scan is a pass over the whole picture.
    if (const CodecStatus damage = ImageDamage(bytes); !damage.ok())
        return fail(damage);
    if (!header)
        return fail({CodecError::CannotDecode, session.message});

    const DecodeSize smallest = limits.atLeast ? SmallestDecodeSize(read->size.width, read->size.height,
                                                                     limits.atLeast->width, limits.atLeast->height)
                                               : DecodeSize{read->size.width, read->size.height, 8};
    const bool cmyk = session.info.jpeg_color_space == JCS_CMYK || session.info.jpeg_color_space == JCS_YCCK;
    if (!scaleTo(session, smallest.eighths, cmyk))
        return fail({CodecError::CannotDecode, session.message});
    const Size decoded{int(session.info.output_width), int(session.info.output_height)};
    if (const CodecStatus room = DecodeRoom(decoded); !room.ok())
        return fail(room);
    Raster raster = Raster::make(decoded.width, decoded.height, Raster::Format::Rgb32);
    if (raster.isNull())
        return fail({CodecError::OutOfMemory, SizeDetail(decoded.width, decoded.height)});
    if (session.info.output_components != 4 || !decodeRows(session, raster.line(0), raster.stride))
        return fail({CodecError::CannotDecode, session.message});
    endSession(session);
    if (cmyk)
        cmykToRgb(raster);
    read->raster = std::move(raster);
    read->size = decoded;
    return read;
}
