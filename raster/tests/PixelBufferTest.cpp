/*
 * Checks the life of a pixel buffer, from allocating, wrapping and resizing to release, and the
 * operations that copy, compare, crop, clamp and fill. Records start zeroed and go back to empty
 * on release or refusal, which ExpectEmpty verifies. The pixel operations run on TestBuffer
 * pictures whose padding holds a known byte, so a stray write shows up when whole byte arrays are
 * compared. Copy, Crop and Fill are also compared with plain reference versions, at the end over
 * random formats and sizes.
 */
#include "raster/PixelBuffer.h"

#include "raster/reference/RasterReference.h"
#include "raster/reference/TestBuffer.h"
#include "raster/tests/SimdLevels.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace Raster {
namespace {

using Reference::TestBuffer;

// Allocate frees bits that the record already owns, so a record must be zeroed before its first
// use; a stray pointer in it would be taken for owned memory.
PixelBuffer EmptyRecord() {
    PixelBuffer buffer;
    std::memset(&buffer, 0, sizeof buffer);
    return buffer;
}

// The opaque flag is left out on purpose: Clear keeps it, so an empty record may have it set or
// not.
void ExpectEmpty(const PixelBuffer& buffer) {
    EXPECT_EQ(buffer.bits, nullptr);
    EXPECT_EQ(buffer.width, 0);
    EXPECT_EQ(buffer.height, 0);
    EXPECT_EQ(buffer.pitch, 0);
    EXPECT_EQ(buffer.bitsPerPixel, 0);
    EXPECT_EQ(buffer.bytesPerPixel, 0);
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(buffer.borrowed, 0);
    EXPECT_EQ(buffer.sweptCaches, 0);
    EXPECT_EQ(buffer.storesPastCaches, 0);
}

struct AllocateCase {
    std::uint8_t bitsPerPixel;
    std::uint16_t width;
    std::uint16_t height;
    bool accepted;
    std::uint16_t pitch;
};

// A row is rounded up to a multiple of four bytes and must fit the 16-bit pitch. Five 24-bit
// pixels take 15 bytes and get 16. At 24 bits, 21844 pixels take 65532 bytes and fit, while 21845
// take 65535, which rounds up to 65536 and is refused. Depths other than 8, 16, 24 and 32 in the
// table are refused too.
TEST(PixelBufferAllocate, LaysOutRowsAndRefusesWhatThePitchCannotHold) {
    const AllocateCase cases[] = {
        {24, 5, 3, true, 16},     {32, 5, 3, true, 20},       {8, 5, 2, true, 8},
        {16, 3, 1, true, 8},      {32, 1, 1, true, 4},        {32, 16383, 2, true, 65532},
        {32, 16384, 1, false, 0}, {32, 65535, 1, false, 0},   {24, 21844, 1, true, 65532},
        {24, 21845, 1, false, 0}, {8, 65532, 1, true, 65532}, {8, 65533, 1, false, 0},
        {0, 10, 10, false, 0},    {33, 10, 10, false, 0},     {7, 10, 10, false, 0},
    };
    for (const AllocateCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.bitsPerPixel) << " bpp, " << c.width << " x " << c.height);
        PixelBuffer buffer = EmptyRecord();
        ASSERT_EQ(Allocate(buffer, c.bitsPerPixel, c.width, c.height, false), c.accepted);
        if (!c.accepted) {
            // A refusal leaves the record empty, with no half-written size that a caller could
            // mistake for a usable buffer.
            ExpectEmpty(buffer);
            continue;
        }
        EXPECT_EQ(buffer.width, c.width);
        EXPECT_EQ(buffer.height, c.height);
        EXPECT_EQ(buffer.pitch, c.pitch);
        EXPECT_EQ(buffer.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(buffer.bytesPerPixel, c.bitsPerPixel / 8);
        EXPECT_EQ(buffer.size, std::uint32_t{c.pitch} * c.height);
        EXPECT_EQ(buffer.borrowed, 0);
        EXPECT_EQ(buffer.opaque, 0);
        ASSERT_NE(buffer.bits, nullptr);
        // New bits are zeroed, padding included. EnsureSize and CreateCopy without pixels are
        // expected to give zeroed pictures as well.
        for (std::uint32_t i = 0; i < buffer.size; ++i) {
            ASSERT_EQ(buffer.bits[i], 0) << "byte " << i;
        }
        Release(buffer);
        ExpectEmpty(buffer);
    }
}

TEST(PixelBufferAllocate, SetsOpaqueAndReplacesOwnedBits) {
    PixelBuffer buffer = EmptyRecord();
    ASSERT_TRUE(Allocate(buffer, 32, 4, 4, true));
    EXPECT_EQ(buffer.opaque, 1);
    // The first bits are freed (the leak checker would report them otherwise).
    ASSERT_TRUE(Allocate(buffer, 24, 7, 2, false));
    EXPECT_EQ(buffer.opaque, 0);
    // Seven 24-bit pixels take 21 bytes, rounded up to 24.
    EXPECT_EQ(buffer.pitch, 24);
    Release(buffer);
}

// A size with no area is accepted, not refused: the height is kept, the bits stay null and the
// size is 0. Callers must therefore check the bits, not just the result.
TEST(PixelBufferAllocate, ZeroAreaHasNoBits) {
    PixelBuffer buffer = EmptyRecord();
    ASSERT_TRUE(Allocate(buffer, 32, 0, 10, true));
    EXPECT_EQ(buffer.bits, nullptr);
    EXPECT_EQ(buffer.height, 10);
    EXPECT_EQ(buffer.size, 0u);
    Release(buffer);
}

// The vector owns this memory, so freeing it through the buffer would corrupt the heap. The
// borrowed flag prevents that when the record is allocated anew, released or destroyed.
TEST(PixelBufferAllocate, NeverFreesBorrowedBits) {
    std::vector<std::uint8_t> memory(64, 0x5A);
    PixelBuffer buffer = EmptyRecord();
    ASSERT_TRUE(Wrap(buffer, 4, 4, memory.data(), 0));
    ASSERT_TRUE(Allocate(buffer, 32, 2, 2, true));
    EXPECT_NE(buffer.bits, memory.data());
    EXPECT_EQ(buffer.borrowed, 0);
    // The smart pointer gives up the record first, so Destroy is its one owner and nothing is
    // freed twice.
    Destroy(CreateCopy(buffer, true, false).release());
    Release(buffer);
    ASSERT_TRUE(Wrap(buffer, 4, 4, memory.data(), 0));
    Release(buffer);
    ExpectEmpty(buffer);
    // A heap record over borrowed bits: destroying it frees the record only.
    PixelBufferPtr record = CreateBuffer();
    ASSERT_TRUE(record);
    ASSERT_TRUE(Wrap(*record, 4, 4, memory.data(), 0));
    record.reset();
    // The last byte is read after the record is gone, to show that the memory outlived it.
    EXPECT_EQ(memory[63], 0x5A);
}

// A pitch of 0 asks for tightly packed rows, so wantedPitch is then width * 4; otherwise it is the
// pitch passed in.
struct WrapCase {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t pitch;
    bool accepted;
    std::uint16_t wantedPitch;
};

// A pitch given by the caller needs to cover the row but need not be a multiple of four: 65535 is
// accepted for 16383 pixels, which take 65532 bytes. For 100 pixels 400 is the least, so 399 is
// refused. With pitch 0, 16384 pixels would need 65536 and are refused.
TEST(PixelBufferWrap, DescribesForeignThirtyTwoBitMemory) {
    const WrapCase cases[] = {
        {1920, 1080, 0, true, 7680}, {1920, 1080, 8192, true, 8192},
        {16383, 1, 0, true, 65532},  {16383, 1, 65535, true, 65535},
        {16384, 1, 0, false, 0},     {100, 10, 399, false, 0},
        {100, 10, 400, true, 400},   {0, 0, 0, true, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " pitch " << c.pitch);
        // Four bytes stand behind even the 1920 x 1080 case. That works because Wrap records the
        // address without touching the pixels, and so must nothing else in this loop.
        std::uint8_t memory[4];
        PixelBuffer buffer = EmptyRecord();
        // Cleared first, so that the 1 expected below can come only from Wrap.
        buffer.opaque = 0;
        ASSERT_EQ(Wrap(buffer, c.width, c.height, memory, c.pitch), c.accepted);
        if (!c.accepted) {
            ExpectEmpty(buffer);
            continue;
        }
        EXPECT_EQ(buffer.bits, memory);
        EXPECT_EQ(buffer.width, c.width);
        EXPECT_EQ(buffer.height, c.height);
        EXPECT_EQ(buffer.pitch, c.wantedPitch);
        EXPECT_EQ(buffer.size, std::uint32_t{c.wantedPitch} * c.height);
        EXPECT_EQ(buffer.bitsPerPixel, 32);
        EXPECT_EQ(buffer.bytesPerPixel, 4);
        EXPECT_EQ(buffer.borrowed, 1);
        EXPECT_EQ(buffer.opaque, 1);
        Release(buffer);
    }
}

// Wrapping null succeeds and keeps the size, so such a buffer can reach the other operations. Copy
// from it reports success but leaves the destination's 0x77 bytes alone, and Fill has to return
// without writing.
TEST(PixelBufferWrap, NullMemoryGivesABufferWithoutPixels) {
    PixelBuffer buffer = EmptyRecord();
    ASSERT_TRUE(Wrap(buffer, 8, 8, nullptr, 0));
    TestBuffer destination(32, 8, 8, 0, 0x77);
    EXPECT_TRUE(Copy(buffer, *destination));
    EXPECT_EQ(destination.Bytes(), TestBuffer(32, 8, 8, 0, 0x77).Bytes());
    Fill(buffer, 0);
    Release(buffer);
}

TEST(PixelBufferLifetime, ClearKeepsOpaqueAndFreesNothing) {
    std::uint8_t memory[16] = {};
    // Each field starts out non-zero, so one that Clear forgot would show. The bits live on the
    // stack, so an attempt to free them would fail here.
    PixelBuffer buffer{memory, 2, 2, 8, 32, 4, 16, 1, 1, 1, 1};
    Clear(buffer);
    ExpectEmpty(buffer);
    EXPECT_EQ(buffer.opaque, 1);
    PixelBufferPtr fresh = CreateBuffer();
    ASSERT_TRUE(fresh);
    ExpectEmpty(*fresh);
    // Null is a valid argument, so callers need no check of their own.
    Destroy(nullptr);
}

TEST(PixelBufferEnsureSize, KeepsAMatchingBufferAndReplacesAnyOther) {
    PixelBufferPtr slot;
    EnsureSize(slot, 10, 6, 32);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->width, 10);
    EXPECT_EQ(slot->height, 6);
    EXPECT_EQ(slot->pitch, 40);
    EXPECT_EQ(slot->opaque, 1);
    ASSERT_NE(slot->bits, nullptr);
    // A marker byte: new bits are zeroed, so if 0xAB is still there after the next call, the
    // pixels were neither replaced nor cleared.
    slot->bits[0] = 0xAB;
    const PixelBuffer* record = slot.get();
    const std::uint8_t* bits = slot->bits;

    EnsureSize(slot, 10, 6, 32);
    EXPECT_EQ(slot.get(), record);
    EXPECT_EQ(slot->bits, bits);
    EXPECT_EQ(slot->bits[0], 0xAB);

    EnsureSize(slot, 11, 6, 32);
    EXPECT_EQ(slot->width, 11);
    // Zero instead of the marker shows that one more column was enough to get new bits. Old pixels
    // are not carried over.
    EXPECT_EQ(slot->bits[0], 0);
    // A different format is a different buffer too.
    EnsureSize(slot, 11, 6, 24);
    EXPECT_EQ(slot->bitsPerPixel, 24);
    // Eleven 24-bit pixels take 33 bytes, rounded up to 36.
    EXPECT_EQ(slot->pitch, 36);
}

// EnsureSize returns nothing, so failure shows only in the slot: it holds an empty record, not a
// null pointer and not the old picture. An empty record matches no real size, so asking again for
// the same size tries again, and a size that fits then succeeds. At 32 bits 16383 is the widest
// row the pitch can hold.
TEST(PixelBufferEnsureSize, LeavesAnEmptyBufferWhenAllocationFailsAndRetries) {
    PixelBufferPtr slot;
    EnsureSize(slot, 4, 4, 32);
    EnsureSize(slot, 16384, 4, 32);
    ASSERT_TRUE(slot);
    ExpectEmpty(*slot);
    EnsureSize(slot, 16384, 4, 32);
    ExpectEmpty(*slot);
    EnsureSize(slot, 16383, 4, 32);
    EXPECT_NE(slot->bits, nullptr);
    EXPECT_EQ(slot->width, 16383);
}

TEST(PixelBufferCreateCopy, CopiesOrTransposesIntoANewOpaqueBuffer) {
    std::mt19937 random(7);
    for (std::uint8_t bitsPerPixel : {8, 16, 24, 32}) {
        SCOPED_TRACE(int(bitsPerPixel));
        // A pitch of 40 leaves padding after the row in all four formats, as the widest row takes
        // 28 bytes. The source is not opaque, so the copy's opaque flag is its own and not taken
        // from the source.
        TestBuffer source(bitsPerPixel, 7, 5, 40, 0, false);
        source.Randomise(random);

        // The second argument asks for the pixels, the third for rows and columns to be swapped.
        // Without pixels the copy has the source's size and format but is zeroed.
        PixelBufferPtr blank = CreateCopy(*source, false, false);
        ASSERT_TRUE(blank);
        EXPECT_EQ(blank->width, 7);
        EXPECT_EQ(blank->height, 5);
        EXPECT_EQ(blank->bitsPerPixel, bitsPerPixel);
        EXPECT_EQ(blank->opaque, 1);
        EXPECT_EQ(blank->borrowed, 0);
        for (std::uint32_t i = 0; i < blank->size; ++i) {
            ASSERT_EQ(blank->bits[i], 0);
        }

        PixelBufferPtr same = CreateCopy(*source, true, false);
        PixelBufferPtr turned = CreateCopy(*source, true, true);
        ASSERT_TRUE(same);
        ASSERT_TRUE(turned);
        EXPECT_EQ(turned->width, 5);
        EXPECT_EQ(turned->height, 7);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const std::size_t bytes = bitsPerPixel / 8;
                EXPECT_EQ(std::memcmp(same->bits + y * same->pitch + x * bytes,
                                      source->bits + y * source->pitch + x * bytes, bytes),
                          0);
                // Source pixel (x, y) lies at (y, x) in the turned copy: x picks the row and y the
                // place within it. Pixel (6, 0) is thus the first of the last row.
                EXPECT_EQ(std::memcmp(turned->bits + x * turned->pitch + y * bytes,
                                      source->bits + y * source->pitch + x * bytes, bytes),
                          0);
            }
        }
    }
}

TEST(PixelBufferCreateCopy, FailsWhenTheTransposedRowIsTooLong) {
    // As it stands this picture has rows of just 8 bytes. Turned, its rows would be 16384 pixels
    // or 65536 bytes, more than the pitch can hold, so no record comes back.
    TestBuffer tall(32, 2, 16384);
    EXPECT_FALSE(CreateCopy(*tall, true, true));
    // A source without bits still yields a real copy of its size, which stays zeroed since there
    // is nothing to read.
    PixelBuffer noBits = EmptyRecord();
    ASSERT_TRUE(Wrap(noBits, 3, 2, nullptr, 0));
    PixelBufferPtr copy = CreateCopy(noBits, true, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 3);
    EXPECT_EQ(copy->bits[0], 0);
}

TEST(PixelBufferCopy, CopiesEachRowToItsOwnOffset) {
    std::mt19937 random(1);
    // Memory ends right after the last row, so reading further would be caught.
    TestBuffer source(32, 1920, 8, 7680);
    source.Randomise(random);
    // The source rows are packed at 7680 bytes and the destination rows are 8192 apart, so copying
    // the picture as one block would put every row after the first in the wrong place. Byte 7680
    // is the first padding byte and must keep its 0xEE.
    TestBuffer destination(32, 1920, 8, 8192, 0xEE);
    destination->opaque = 0;
    TestBuffer expected = destination;
    ASSERT_TRUE(Reference::Copy(*source, *expected));
    ASSERT_TRUE(Copy(*source, *destination));
    EXPECT_EQ(destination.Bytes(), expected.Bytes());
    EXPECT_EQ(destination.Bytes()[7680], 0xEE);
    EXPECT_EQ(destination->opaque, 0);
    EXPECT_EQ(destination.Pixel(1919, 7), source.Pixel(1919, 7));
}

TEST(PixelBufferCopy, ConvertsBetweenFormats) {
    TestBuffer source24(24, 3, 2, 12, 0);
    source24.SetPixel(0, 0, 0x112233);
    source24.SetPixel(2, 1, 0xA0B0C0);
    TestBuffer destination32(32, 3, 2, 0, 0xEE);
    ASSERT_TRUE(Copy(*source24, *destination32));
    // The fourth byte of a pixel from a 24-bit source is zero.
    EXPECT_EQ(destination32.Pixel(0, 0), 0x00112233u);
    EXPECT_EQ(destination32.Pixel(2, 1), 0x00A0B0C0u);
    EXPECT_EQ(destination32.Pixel(1, 0), 0u);

    TestBuffer source32(32, 3, 2);
    // The top byte 0xFF has no room in a 24-bit pixel and is dropped.
    source32.SetPixel(1, 1, 0xFF445566);
    TestBuffer destination24(24, 3, 2, 0, 0xEE);
    ASSERT_TRUE(Copy(*source32, *destination24));
    EXPECT_EQ(destination24.Pixel(1, 1), 0x445566u);
    // Three 24-bit pixels fill bytes 0 to 8, so byte 9 is the first one that must survive.
    EXPECT_EQ(destination24.Bytes()[9], 0xEE) << "padding after the first row";
}

// One column more, one row fewer and one column fewer are each refused: Copy neither scales nor
// copies the common part, and a refusal writes nothing.
TEST(PixelBufferCopy, RefusesDifferentSizesAndLeavesTheDestination) {
    TestBuffer source(32, 4, 4, 0, 1);
    for (auto [width, height] :
         std::initializer_list<std::pair<int, int>>{{5, 4}, {4, 3}, {3, 4}}) {
        TestBuffer destination(32, width, height, 0, 0xEE, false);
        const TestBuffer before = destination;
        EXPECT_FALSE(Copy(*source, *destination));
        EXPECT_EQ(destination.Bytes(), before.Bytes());
        EXPECT_EQ(destination->opaque, 0);
    }
}

// The copy a capture keeps of its last picture: which changes are seen, and
// that the copy ends equal to the source whichever row differed first. Within
// a rectangle (as a capture compares only what a lens reads) the same holds
// inside it, while pixels outside are neither seen nor copied; a rectangle
// reaching past the pictures is clipped to them.
TEST(PixelBufferCopyIfChanged, SeesAnyChangedPixelAndLeavesEqualPixels) {
    constexpr Rect kWhole{0, 0, 7, 5};
    // Right and bottom are exclusive, so this covers columns 2 to 4 and rows 1 to 3. The cases
    // below change a pixel just inside and just outside those limits.
    constexpr Rect kPart{2, 1, 5, 4};
    struct Case {
        const char* name;
        Rect rect;
        int x, y; // the pixel changed in the source; -1: none
        bool changed;
    };
    const Case cases[] = {
        {"unchanged", kWhole, -1, -1, false},
        {"first pixel", kWhole, 0, 0, true},
        {"last pixel", kWhole, 6, 4, true},
        {"middle row", kWhole, 3, 2, true},
        {"last row's first", kWhole, 0, 4, true},
        {"inside, first row", kPart, 3, 1, true},
        {"inside, last pixel", kPart, 4, 3, true},
        {"left of it", kPart, 1, 2, false},
        {"right of it", kPart, 5, 2, false},
        {"above it", kPart, 3, 0, false},
        {"below it", kPart, 3, 4, false},
        {"clipped", {-3, -2, 9, 9}, 6, 4, true},
        {"outside the pictures", {8, 6, 12, 9}, 6, 4, false},
        {"empty", {3, 2, 3, 4}, 3, 2, false},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked out separately so the test knows which pixels may change: {-3, -2, 9, 9} becomes
        // the whole picture, 0 to 7 by 0 to 5.
        const Rect within = ClipRect(c.rect, 7, 5);
        const auto inside = [&](int x, int y) {
            return x >= within.left && x < within.right && y >= within.top && y < within.bottom;
        };
        // The source's rows are padded: bytes past a row never count.
        TestBuffer source(32, 7, 5, 32, 0x5A);
        source.Randomise(random);
        TestBuffer copy(32, 7, 5, 28, 0xEE);
        // The pictures are made equal first, so the differences are exactly the ones introduced
        // below.
        ASSERT_TRUE(Copy(*source, *copy));
        // Seven pixels take 28 bytes, so byte 28 is padding. Comparing by pitch instead of by row
        // width would wrongly report a change in the unchanged case.
        source->bits[28] ^= 0xFF; // padding of the first row
        if (c.x >= 0) {
            // Flipping a single bit is the smallest change a pixel can have, and it is certain to
            // differ whatever the random value was.
            source.SetPixel(c.x, c.y, source.Pixel(c.x, c.y) ^ 0x00010000u);
        }
        // Outside the rectangle every pixel differs, and must stay so.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                if (!inside(x, y)) {
                    // Taken from the source after its change, and with another bit flipped, so a
                    // pixel outside the rectangle differs even where it is the changed one.
                    copy.SetPixel(x, y, source.Pixel(x, y) ^ 0x00000100u);
                }
            }
        }
        const TestBuffer before = copy;
        EXPECT_EQ(CopyIfChanged(*source, *copy, c.rect), c.changed);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                ASSERT_EQ(copy.Pixel(x, y), inside(x, y) ? source.Pixel(x, y) : before.Pixel(x, y))
                    << x << "," << y;
            }
        }
        // The first call made the rectangle equal, so the second finds nothing, although the
        // pixels outside still differ.
        EXPECT_FALSE(CopyIfChanged(*source, *copy, c.rect)) << "a second time";
        if (c.rect == kWhole) {
            EXPECT_FALSE(CopyIfChanged(*source, *copy)) << "the whole picture";
        }
    }
}

// Lengths around the compared blocks and a changed byte before, in, at the
// end of and after the whole blocks: the answer, and the destination equal to
// the source and untouched past the length, at every vector level.
TEST(PixelBufferCopyIfChanged, BytesSeeAChangeAnywhereAtEveryVectorLevel) {
    std::mt19937 random(11);
    for (Detail::SimdLevel level : Testing::SimdLevels()) {
        const Testing::SimdPass pass(level);
        for (std::size_t length : {0u, 1u, 63u, 64u, 65u, 127u, 200u, 7680u}) {
            // Positions fall at the start, inside and at the end of 64-byte blocks, and in the
            // rest after them. For 200 bytes, 200 / 64 * 64 - 1 is 191, the end of the third
            // block, and 199 is the last byte of the remaining eight. -1 means no change.
            for (long changed :
                 {-1L, 0L, 31L, 63L, 64L, 100L, long(length / 64 * 64) - 1, long(length) - 1}) {
                // Short lengths do not have all of these positions. Length 0 is left with the
                // unchanged case alone.
                if (changed >= long(length)) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << length << " bytes, changed at " << changed);
                // Eight extra bytes act as a guard behind the compared length.
                std::vector<std::uint8_t> source(length + 8);
                for (std::uint8_t& byte : source) {
                    byte = std::uint8_t(random());
                }
                std::vector<std::uint8_t> destination = source;
                if (changed >= 0) {
                    destination[std::size_t(changed)] ^= 0x10;
                }
                destination[length] ^= 0xFF; // past the length: never read as a change
                // The wanted result is the source up to the length, followed by the destination's
                // own guard bytes, one of which was made to differ.
                std::vector<std::uint8_t> expected(source.begin(), source.begin() + long(length));
                expected.insert(expected.end(), destination.begin() + long(length),
                                destination.end());
                EXPECT_EQ(CopyBytesIfChanged(source.data(), destination.data(), length),
                          changed >= 0);
                EXPECT_EQ(destination, expected);
            }
        }
    }
}

// True here does not mean that the copy now equals the source: on a mismatch nothing is written,
// and the caller has to provide a matching buffer. Two empty buffers count as changed too, even
// though their sizes agree.
TEST(PixelBufferCopyIfChanged, OtherSizesOrFormatsCountAsChangedAndCopyNothing) {
    TestBuffer source(32, 4, 4, 0, 1);
    struct Case {
        int bitsPerPixel, width, height;
    };
    for (const Case c : {Case{32, 5, 4}, Case{32, 4, 3}, Case{24, 4, 4}}) {
        TestBuffer destination(c.bitsPerPixel, c.width, c.height, 0, 0xEE);
        const TestBuffer before = destination;
        EXPECT_TRUE(CopyIfChanged(*source, *destination));
        EXPECT_EQ(destination.Bytes(), before.Bytes());
    }
    PixelBuffer empty = EmptyRecord();
    EXPECT_TRUE(CopyIfChanged(empty, empty));
}

struct CropCase {
    Rect rect;
    bool accepted;
};

// Crop does not clip: a rectangle that sticks out on any side is refused and the destination stays
// as it was. {9, 7, 10, 8} is the last single pixel and is accepted, while {1, 0, 11, 8} has the
// source's size but ends one column too far.
TEST(PixelBufferCrop, CopiesOnlyRectanglesInsideTheSource) {
    std::mt19937 random(3);
    TestBuffer source(32, 10, 8, 48);
    source.Randomise(random);
    const CropCase cases[] = {
        {{0, 0, 10, 8}, true},   {{2, 3, 7, 5}, true},
        {{9, 7, 10, 8}, true},   {{-1, 0, 9, 8}, false},
        {{0, -1, 10, 7}, false}, {{1, 0, 11, 8}, false},
        {{0, 1, 10, 9}, false},  {{0, 0, 11, 8}, false},
        {{10, 0, 12, 2}, false}, {{-2147483647 - 1, 0, 2, 1}, false},
    };
    for (const CropCase& c : cases) {
        const Rect& r = c.rect;
        SCOPED_TRACE(testing::Message()
                     << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom);
        // The last case is 2147483650 columns wide, which overflows an int, so the difference is
        // taken in 64 bits and capped at 50 to keep the destination small. The other widths are
        // below the cap, so those destinations fit their rectangles and a refusal comes from the
        // position.
        const int width = int(std::min<std::int64_t>(std::int64_t{r.right} - r.left, 50));
        TestBuffer destination(32, width, r.bottom - r.top, 0, 0xEE, false);
        const TestBuffer before = destination;
        TestBuffer expected = destination;
        ASSERT_EQ(Crop(*source, r, *destination), c.accepted);
        EXPECT_EQ(Reference::Crop(*source, r, *expected), c.accepted);
        EXPECT_EQ(destination.Bytes(), expected.Bytes());
        EXPECT_EQ(destination->opaque, 0);
        if (!c.accepted) {
            EXPECT_EQ(destination.Bytes(), before.Bytes());
        } else {
            EXPECT_EQ(destination.Pixel(0, 0), source.Pixel(r.left, r.top));
        }
    }
}

TEST(PixelBufferCrop, RefusesASizeOrFormatMismatch) {
    TestBuffer source(32, 10, 8);
    const Rect rect{1, 1, 6, 5};
    // The rectangle is 5 x 4 and lies inside the source, so the refusals below come from the
    // destination's width or format alone.
    TestBuffer oneWider(32, 6, 4, 0, 0xEE);
    TestBuffer otherFormat(24, 5, 4, 0, 0xEE);
    for (TestBuffer* destination : {&oneWider, &otherFormat}) {
        const TestBuffer before = *destination;
        EXPECT_FALSE(Crop(*source, rect, **destination));
        EXPECT_EQ(destination->Bytes(), before.Bytes());
    }
    PixelBuffer empty = EmptyRecord();
    TestBuffer destination(32, 5, 4);
    EXPECT_FALSE(Crop(empty, rect, *destination));
}

struct ClampCase {
    Rect in;
    Rect out;
};

TEST(PixelBufferClampRect, MovesWithoutResizingAndTheLeadingEdgeWins) {
    // The far edge is brought in first and the near edge last. {95, 95, 105, 105} moves back by 5
    // to {90, 90, 100, 100}. A rectangle 140 wide cannot fit in 100, so it starts at 0 and runs
    // past the end. In the last case the width itself exceeds an int, and the right edge stops at
    // 2147483647.
    const ClampCase cases[] = {
        {{10, 10, 110, 60}, {0, 10, 100, 60}},
        {{-30, -5, 70, 45}, {0, 0, 100, 50}},
        {{50, 80, 150, 130}, {0, 50, 100, 100}},
        {{20, 20, 60, 60}, {20, 20, 60, 60}},
        {{-10, 0, 130, 20}, {0, 0, 140, 20}},
        {{0, -10, 10, 130}, {0, 0, 10, 140}},
        {{95, 95, 105, 105}, {90, 90, 100, 100}},
        {{0, 0, 100, 100}, {0, 0, 100, 100}},
        {{-2147483647 - 1, 0, 2147483647, 1}, {0, 0, 2147483647, 1}},
    };
    for (const ClampCase& c : cases) {
        const Rect r = ClampRect(c.in, 100, 100);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

TEST(PixelBufferFill, WritesTheLowBytesOfTheValueIntoEveryPixel) {
    struct {
        std::uint8_t bitsPerPixel;
        std::uint32_t value;
        std::uint32_t pixel;
    } const cases[] = {
        {24, 0x000000FF, 0xFF},
        {32, 0xFF0000FF, 0xFF0000FF},
        {16, 0x12345678, 0x5678},
        {8, 0x12345678, 0x78},
    };
    for (const auto& c : cases) {
        // A pitch of 24 leaves padding in all four formats, as the widest row takes 20 bytes. Byte
        // 23 is the last of the first row.
        TestBuffer buffer(c.bitsPerPixel, 5, 3, 24, 0xEE);
        Fill(*buffer, c.value);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                ASSERT_EQ(buffer.Pixel(x, y), c.pixel);
            }
        }
        EXPECT_EQ(buffer.Bytes()[23], 0xEE) << "padding is left alone";
    }
    TestBuffer blue(24, 1, 1);
    Fill(*blue, 0x000000FF);
    // The lowest byte of the value is stored first, so 0x0000FF puts 0xFF in the first byte of the
    // pixel.
    EXPECT_EQ(blue.Bytes(), (std::vector<std::uint8_t>{0xFF, 0x00, 0x00}));
}

// Random formats, sizes and pitches: the shipped operations equal the plain ones.
TEST(PixelBufferRandomised, EqualsTheReference) {
    // The fixed seed gives the same rounds on each run, so a reported round number can be run
    // again.
    std::mt19937 random(2024);
    const std::uint8_t formats[] = {8, 16, 24, 32};
    for (int round = 0; round < 300; ++round) {
        const std::uint8_t from = formats[random() % 4];
        // About one round in three draws a second format, so that conversions are tested as well
        // as plain copies.
        const std::uint8_t to = random() % 3 == 0 ? formats[random() % 4] : from;
        const std::uint16_t width = 1 + random() % 70;
        const std::uint16_t height = 1 + random() % 20;
        // Up to eight spare bytes are added, so the pitch is often not a multiple of four and rows
        // start at odd addresses.
        const std::uint16_t sourcePitch = width * (from / 8) + random() % 9;
        const std::uint16_t destinationPitch =
            random() % 2 ? sourcePitch : width * (to / 8) + random() % 9;
        TestBuffer source(from, width, height, sourcePitch);
        source.Randomise(random);
        TestBuffer fast(to, width, height, destinationPitch, std::uint8_t(random()));
        // Both start with the same random bytes, so comparing them whole also catches writes to
        // the padding.
        TestBuffer plain = fast;
        ASSERT_EQ(Copy(*source, *fast), Reference::Copy(*source, *plain));
        ASSERT_EQ(fast.Bytes(), plain.Bytes()) << "Copy round " << round;

        // Left runs from -1 to width and top from -1 to height, so many rectangles stick out. The
        // destination is sized to fit, and both versions must accept or refuse alike.
        const std::int32_t left = random() % (width + 2) - 1;
        const std::int32_t top = random() % (height + 2) - 1;
        const Rect rect{left, top, left + 1 + std::int32_t(random() % width),
                        top + 1 + std::int32_t(random() % height)};
        TestBuffer cropFast(from, rect.right - rect.left, rect.bottom - rect.top, 0,
                            std::uint8_t(random()));
        TestBuffer cropPlain = cropFast;
        ASSERT_EQ(Crop(*source, rect, *cropFast), Reference::Crop(*source, rect, *cropPlain));
        ASSERT_EQ(cropFast.Bytes(), cropPlain.Bytes()) << "Crop round " << round;

        const std::uint32_t value = random();
        // Fill works on the buffers Copy just left, which were found equal, so a difference now
        // comes from Fill.
        Fill(*fast, value);
        Reference::Fill(*plain, value);
        ASSERT_EQ(fast.Bytes(), plain.Bytes()) << "Fill round " << round;
    }
}

} // namespace
} // namespace Raster
