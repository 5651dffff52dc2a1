#pragma once

// What nobody else can guess or steer: the letters of a temporary file's
// name, and the hash of the names a run keeps, so that no set of names
// planted in a shared folder can make them all collide.

#include <cstdint>
#include <string_view>

// A number below bound (at least 1), from a generator seeded once a run.
std::uint32_t UnguessableBelow(std::uint32_t bound);

// SipHash-1-3 of bytes under a key drawn once a run; tweak makes another
// hash of the same key (one for each folder of names, say).
std::uint64_t KeyedHash(std::string_view bytes, std::uint64_t tweak = 0);
