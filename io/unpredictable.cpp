/*
 * Draws bounded random numbers and hashes bytes under a key, each from system randomness taken at
 * first use. The generator's state advances with each draw. The hash key stays fixed until the
 * process ends, so equal bytes with an equal tweak hash alike within a run, but a hash means
 * nothing to another run.
 */
#include "io/unpredictable.h"

#include <array>
#include <cstdlib>
#include <random>

namespace {

// Drawn from the system once: a process writing thousands of temporaries
// asks it for no more.
std::mt19937_64 &generator()
{
    static std::mt19937_64 made = [] {
        std::array<std::uint32_t, 8> seed{};
        ::arc4random_buf(seed.data(), sizeof seed);
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    return made;
}

constexpr std::uint64_t rotl(std::uint64_t x, int bits)
{
    return x << bits | x >> (64 - bits);
}

} // namespace

std::uint32_t UnguessableBelow(std::uint32_t bound)
{
    // The distribution includes both ends, hence bound - 1: 36 gives 0 to 35. A bound of 0 gives 0
    // instead of wrapping round.
    return std::uniform_int_distribution<std::uint32_t>(0, bound > 0 ? bound - 1 : 0)(generator());
}

std::uint64_t KeyedHash(std::string_view bytes, std::uint64_t tweak)
{
    static const std::array<std::uint64_t, 2> key = [] {
        std::array<std::uint64_t, 2> drawn{};
        ::arc4random_buf(drawn.data(), sizeof drawn);
        return drawn;
    }();
    const std::uint64_t k0 = key[0] ^ tweak;
    const std::uint64_t k1 = key[1];
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
    const auto round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word = 0;
        // First byte lowest, whatever the machine's byte order.
        for (int i = 7; i >= 0; --i)
            word = word << 8 | data[at + std::size_t(i)];
        v3 ^= word;
        round();
        v0 ^= word;
    }
    // The loop leaves at most 7 bytes, so the length (modulo 256) has the top byte to itself: 11
    // bytes leave 3, under 0x0B.
    std::uint64_t last = std::uint64_t(size) << 56;
    for (std::size_t i = 0; at + i < size; ++i)
        last |= std::uint64_t(data[at + i]) << (8 * i);
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xFF;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}
