// The TI-84 Evo's files on arbitrary bytes: the container read, the
// picture or image in it decoded, nothing read outside the input. What
// reads comes back the same through the writer.

#include "fuzzcheck.h"
#include "codec/evocontainer.h"
#include "codec/evopicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of its own, so that a read past the end is one past this.
    const std::vector<std::byte> bytes(reinterpret_cast<const std::byte *>(data),
                                       reinterpret_cast<const std::byte *>(data) + size);
    const auto var = Evo::ReadEvoFile(bytes);
    if (!var.ok()) {
        FUZZ_CHECK(!var.status.detail.empty());
        return 0;
    }
    FUZZ_CHECK(var->data.size() == var->size || var->data.empty());
    if (var->kind == Evo::KindPicture) {
        const auto picture = Evo::DecodeEvoPicture(var->data);
        if (picture.ok()) {
            const auto again = Evo::EncodeEvoPicture(picture.value);
            FUZZ_CHECK(again.ok() && again.value == var->data);
        }
    } else if (var->kind == Evo::KindImage) {
        const auto image = Evo::DecodeEvoImage(var->data);
        if (image.ok()) {
            const auto again = Evo::EncodeEvoImage(image.value);
            FUZZ_CHECK(again.ok() && again.value == var->data);
        }
    }
    const auto name = Evo::EvoNameText(var->kind, var->name);
    if (name.ok())
        FUZZ_CHECK(Evo::EvoNameBytes(var->kind, name.value).value == var->name);
    const auto reread = Evo::ReadEvoFile(Evo::WriteEvoFile(var.value));
    FUZZ_CHECK(reread.ok() && reread->checksumOk());
    FUZZ_CHECK(reread->kind == var->kind && reread->name == var->name && reread->data == var->data);
    return 0;
}
