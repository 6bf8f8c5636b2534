// The data pack's on-disk layout, shared by the engine's reader and the pack
// builder in tools/. The masks and the key only scramble the pack so that its
// members are not plain files; they are obfuscation, not protection.
//
// Layout, E the length of the file holding the pack, D the pack-area
// distance, n the entry count, all numbers little-endian:
//   E - D               64-byte banner
//   E - D + 64          members back to back, in directory order:
//                         int32 length ^ length mask, then a zlib stream
//                         XORed with the key (byte j with key char j % 161)
//   E - 81 - 261 n      4 reserved bytes
//   E - 77 - 261 n      n directory entries of 261 bytes:
//                         name[256] ^ name mask, uint32 size ^ size mask,
//                         uint8 flag ^ flag mask
//   E - 77              trailer: int32 checksum, int32 n ^ count mask,
//                         int32 D ^ distance mask, uint8 version, banner[64]
#pragma once

#include "pack_key.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr char pack_key[] = MORPHOTRACK_PACK_KEY_TEXT;
inline constexpr size_t pack_key_length = 161;
static_assert(sizeof pack_key - 1 == pack_key_length, "the pack key must be 161 characters");

inline constexpr uint32_t pack_count_mask = 0x9C4E7;
inline constexpr uint32_t pack_distance_mask = 0x2D71;
inline constexpr uint32_t pack_length_mask = 0x5A2C;
inline constexpr uint8_t pack_flag_mask = 0xC6;

inline constexpr int pack_trailer_size = 77;
inline constexpr int pack_entry_size = 261;
inline constexpr int pack_name_size = 256;
inline constexpr int pack_banner_size = 64;
inline constexpr int pack_max_entries = 8192;
inline constexpr uint8_t pack_version = 3;

// The banner, zero-padded to 64 bytes.
inline constexpr char pack_banner[pack_banner_size] =
    "Quenda Morphotrack data pack - Pallux for Fenwater";

// Name mask: one byte per name position 0..255.
inline constexpr uint8_t pack_name_mask(int position)
{
    return (uint8_t)((position * 97 + 41) ^ (uint8_t)pack_key[position % pack_key_length]);
}

// Size mask: a value 0..1023 per entry index.
inline constexpr uint32_t pack_size_mask(int index)
{
    return (uint32_t)((index * 613 + 389) % 1024);
}

// Checksum over the unmasked sizes and flags in directory order.
inline constexpr uint32_t pack_checksum_step(uint32_t h, int index, uint32_t size, uint8_t flag)
{
    h = h + size % (uint32_t)(16 * index + 16);
    return h ^ (h << 16) ^ flag;
}

inline uint32_t pack_get32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline void pack_put32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

// XORs a payload with the key, starting at key character `start`.
inline void pack_scramble(uint8_t *data, size_t size, size_t start = 0)
{
    for (size_t j = 0; j < size; j++)
        data[j] ^= (uint8_t)pack_key[(start + j) % pack_key_length];
}
