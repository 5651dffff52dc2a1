/*
 * Tries the readers in turn, PNG and JPEG by their signatures, then the plain bitmap and PBM
 * readers, and gives nullopt when none takes the bytes. A PNG or JPEG that fails to decode still
 * returns its failure, so nullopt tells a caller to try elsewhere, not that the file is broken.
 */
#include "picture/imagefiles.h"

#include "picture/imagedamage.h"
#include "picture/rasterfiles.h"

#include <limits>
#include <string>

CodecStatus DecodeRoom(Size decoded)
{
    // Widened before multiplying, as the product can pass int, and rounded up: 8192 x 4096 is
    // exactly 128 MiB and passes, 8192 x 4097 counts as 129 and is refused.
    const std::int64_t neededMiB = (std::int64_t(decoded.width) * decoded.height * 4 + (1 << 20) - 1) >> 20;
    if (neededMiB <= MostDecodedMiB)
        return {};
    return {CodecError::TooLargeToDecode, SizeDetail(decoded.width, decoded.height) + " pixels take "
                                              + std::to_string(neededMiB) + " MiB; at most "
                                              + std::to_string(MostDecodedMiB) + " MiB is decoded at once"};
}

std::optional<ImageFileHeader> ReadCoreImageHeader(ByteView bytes)
{
    if (IsPng(bytes))
        return ImageFileHeader{"PNG", PngImageSize(bytes)};
    if (IsJpeg(bytes))
        return ImageFileHeader{"JPEG", JpegImageSize(bytes)};
    return std::nullopt;
}

std::optional<Result<DecodedRaster>> ReadCoreImage(ByteView bytes, const ImageLimits &limits)
{
    if (IsPng(bytes))
        return ReadPngImage(bytes, limits);
    if (IsJpeg(bytes))
        return ReadJpegImage(bytes, limits);
    constexpr int Unlimited = std::numeric_limits<int>::max();
    const Size most = limits.most.value_or(Size{Unlimited, Unlimited});
    std::optional<Raster> plain = ReadPlainBitmap(bytes, most);
    if (!plain)
        plain = ReadPlainPbm(bytes, most);
    if (plain) {
        // Taken before the raster is moved from.
        const Size size = plain->size();
        return Result<DecodedRaster>(DecodedRaster{std::move(*plain), size});
    }
    return std::nullopt;
}
