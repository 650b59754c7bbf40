#pragma once
// Narrowing of wide text whose characters fit in a byte.

#include <cstddef>
#include <cstdint>

// Writes count characters as one byte each into out and returns their codes
// or-ed together: when that is below 0x100 each byte is its character's
// code (below 0x80 the bytes are ASCII, which is UTF-8 as it stands); at or
// above 0x100 the bytes are of no use.
std::uint32_t NarrowCodes(const wchar_t* text, std::size_t count, char* out);
