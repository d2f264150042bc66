/*
 * Checks the built icon from three sides: the directory and bitmap headers byte by byte, a few
 * sampled pixels of the drawing, and equality with the committed file. The two readers join
 * little-endian bytes without checking bounds, so the directory test asserts the file's length
 * before it follows an entry to its image.
 */
#include "tools/icon/IconImage.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace GlimraIcon {
namespace {

std::uint32_t Read16(const std::vector<std::uint8_t>& f, std::size_t at) {
    return f[at] | f[at + 1] << 8;
}
std::uint32_t Read32(const std::vector<std::uint8_t>& f, std::size_t at) {
    return Read16(f, at) | Read16(f, at + 2) << 16;
}

TEST(Icon, DirectoryListsEveryImage) {
    const std::vector<std::uint8_t> file = BuildIconFile();
    ASSERT_GE(file.size(), 6u + 13 * 16);
    EXPECT_EQ(Read16(file, 2), 1u);
    ASSERT_EQ(Read16(file, 4), 13u);
    const int sizes[13] = {48, 32, 24, 16, 48, 32, 24, 16, 128, 48, 32, 24, 16};
    const int depths[13] = {4, 4, 4, 4, 8, 8, 8, 8, 32, 32, 32, 32, 32};
    // The first image must start right after the 6-byte header and the thirteen 16-byte entries,
    // at byte 214.
    std::size_t end = 6 + 13 * 16;
    for (int i = 0; i < 13; ++i) {
        const std::size_t entry = 6 + i * 16;
        EXPECT_EQ(file[entry], sizes[i]);
        EXPECT_EQ(file[entry + 1], sizes[i]);
        EXPECT_EQ(Read16(file, entry + 6), std::uint32_t(depths[i]));
        const std::uint32_t bytes = Read32(file, entry + 8);
        const std::uint32_t offset = Read32(file, entry + 12);
        EXPECT_EQ(offset, end); // images follow each other without gaps
        end = offset + bytes;
        ASSERT_LE(end, file.size());
        // The bitmap header: double height (colour and mask), the entry's depth.
        EXPECT_EQ(Read32(file, offset), 40u);
        EXPECT_EQ(Read32(file, offset + 4), std::uint32_t(sizes[i]));
        EXPECT_EQ(Read32(file, offset + 8), std::uint32_t(2 * sizes[i]));
        EXPECT_EQ(Read16(file, offset + 14), std::uint32_t(depths[i]));
        // Four bytes for each of the 2^depth colours: 64 bytes at 4 bits, 1024 at 8; 32-bit images
        // carry no palette.
        const std::uint32_t palette = depths[i] == 32 ? 0 : 4u << depths[i];
        // Rows are padded to whole 32-bit words: 24 pixels at 4 bits are 96 bits, so 12 bytes, and
        // their 1-bit mask row takes 4.
        const std::uint32_t colourRow = (depths[i] * sizes[i] + 31) / 32 * 4;
        const std::uint32_t maskRow = (sizes[i] + 31) / 32 * 4;
        EXPECT_EQ(bytes, 40 + palette + (colourRow + maskRow) * sizes[i]);
    }
    EXPECT_EQ(end, file.size());
}

TEST(Icon, PictureHasAnOpaqueGlassAndTransparentCorners) {
    for (int size : {16, 32, 128}) {
        EXPECT_EQ(DrawPixel(0, size - 1, size) >> 24, 0u) << size; // lower left corner
        EXPECT_EQ(DrawPixel(size - 1, 0, size) >> 24, 0u) << size;
        // Integer division picks pixel (4, 4) at size 16 and (38, 38) at size 128.
        const std::uint32_t centre = DrawPixel(size * 30 / 100, size * 30 / 100, size);
        EXPECT_EQ(centre >> 24, 0xFFu) << size;
        EXPECT_GT(centre & 0xFF, 0xC0u) << size; // blue glass
    }
}

// The committed file was written by the host build; another C library's
// rounding of the drawing's square roots may differ in a few pixels.
#ifndef _WIN32
TEST(Icon, CommittedFileIsCurrent) {
    std::FILE* in = std::fopen(GLIMRA_ICON_FILE, "rb");
    ASSERT_NE(in, nullptr) << GLIMRA_ICON_FILE;
    std::vector<std::uint8_t> committed;
    // An int, so that EOF stays distinct from a byte of 0xFF.
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        committed.push_back(std::uint8_t(c));
    }
    std::fclose(in);
    EXPECT_TRUE(committed == BuildIconFile()) << "regenerate with: glimra-icon app/Glimra.ico";
}
#endif

} // namespace
} // namespace GlimraIcon
