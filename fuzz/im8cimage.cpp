// The CE Python's IM8C images on arbitrary bytes: a decoded image has its
// declared size and only indices of its palette.

#include "fuzzcheck.h"
#include "codec/im8cimage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::byte> bytes(reinterpret_cast<const std::byte *>(data),
                                       reinterpret_cast<const std::byte *>(data) + size);
    const auto image = Im8c::DecodeIm8cImage(bytes);
    if (!image.ok()) {
        FUZZ_CHECK(!image.status.detail.empty());
        return 0;
    }
    FUZZ_CHECK(image->width > 0 && image->height > 0);
    FUZZ_CHECK(image->indices.size() == std::size_t(image->width) * std::size_t(image->height));
    FUZZ_CHECK(image->palette.size() >= 1 && image->palette.size() <= 256);
    for (std::uint8_t index : image->indices)
        FUZZ_CHECK(index < image->palette.size());
    return 0;
}
