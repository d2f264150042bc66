// glimra-lens: its arguments, its PPM reading and writing, and that what it
// writes is what the lens draws.

#include "tools/glimra-lens/LensTool.h"

#include "directx/YuvPacking.h"
#include "lens/Window.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace GlimraLens {
namespace {

// ParseArguments takes argv[0] as the program, so a placeholder goes in front of the row under
// test. The vector comes by value, so the caller's list keeps its contents.
bool Parse(std::vector<const char*> arguments, Options& options, std::string& error) {
    arguments.insert(arguments.begin(), "glimra-lens");
    return ParseArguments(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

// The values mix the accepted spellings: hex with and without 0x, also within one --bevel pair,
// and a focus with a negative coordinate. 35.5 has an exact float form, so the zoom can be
// compared with plain equality.
TEST(LensToolArguments, ReadsEveryOption) {
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({"--lens",       "vertical",    "--zoom",
                       "35.5",         "--focus",     "-3,700",
                       "--glass-tint", "0xFFFFFFFF",  "--background-tint",
                       "00ff0000",     "--bevel",     "0x0000A0,FFFFFF",
                       "--pack",       "YUY2",        "--pointer",
                       "ibeam",        "--smoothing", "sharp",
                       "in.ppm",       "out.raw"},
                      options, error))
        << error;
    EXPECT_EQ(options.lens, "vertical");
    EXPECT_EQ(options.zoom, 35.5f);
    EXPECT_TRUE(options.focusGiven);
    EXPECT_EQ(options.focusX, -3);
    EXPECT_EQ(options.focusY, 700);
    EXPECT_EQ(options.glassTint, 0xFFFFFFFFu);
    EXPECT_EQ(options.backgroundTint, 0x00FF0000u);
    EXPECT_EQ(options.bevel.highlight, 0x0000A0u);
    EXPECT_EQ(options.bevel.shadow, 0xFFFFFFu);
    EXPECT_EQ(options.packCode, Orvex::DirectX::FourCcYuy2);
    EXPECT_TRUE(options.textPointer);
    EXPECT_EQ(options.smoothing, Raster::Smoothing::Sharp);
    EXPECT_EQ(options.input, "in.ppm");
    EXPECT_EQ(options.output, "out.raw");
}

// The lone "-" has to pass as the second file operand, although it begins like an option.
TEST(LensToolArguments, DefaultsAreTheMagnifiersStart) {
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({"in.ppm", "-"}, options, error));
    EXPECT_EQ(options.lens, "fullscreen");
    EXPECT_EQ(options.zoom, 2.0f);
    EXPECT_FALSE(options.focusGiven);
    // The expected defaults are spelled out as numbers, so a changed constant such as kNoEffect
    // shows up here. Note that "no effect" is 0xFF000000, not zero.
    EXPECT_EQ(options.glassTint, 0xFF000000u);
    EXPECT_EQ(options.backgroundTint, 0xFF000000u);
    EXPECT_EQ(options.bevel.highlight, 0xFFFFFFu);
    EXPECT_EQ(options.bevel.shadow, 0xA0A0A0u);
    EXPECT_EQ(options.packCode, 0u);
    EXPECT_FALSE(options.textPointer);
    EXPECT_EQ(options.smoothing, Raster::Smoothing::Pixels);
}

TEST(LensToolArguments, RefusesBadValuesNamingTheOption) {
    // The field named is a piece of text that the error message must contain; the rest of the
    // wording is free to change.
    struct Row {
        std::vector<const char*> arguments;
        const char* named;
    };
    // Each row breaks one rule. "nan" compares false with both ends of a range, so it needs a
    // check that does not rest on "too small" or "too large" alone. 99999999999 overflows a 32-bit
    // int, and 1FFFFFFFF has nine hex digits, 33 bits. "uyvy" and "Window" fix that codes and lens
    // names are case-sensitive. The last row ends before the value of --lens.
    const Row kRows[] = {
        {{"--zoom", "36.5", "a", "b"}, "--zoom"},
        {{"--zoom", "nan", "a", "b"}, "--zoom"},
        {{"--zoom", "", "a", "b"}, "--zoom"},
        {{"--zoom", "2.5x", "a", "b"}, "--zoom"},
        {{"--focus", "1,2,3", "a", "b"}, "--focus"},
        {{"--focus", "1,", "a", "b"}, "--focus"},
        {{"--focus", "99999999999,0", "a", "b"}, "--focus"},
        {{"--glass-tint", "1FFFFFFFF", "a", "b"}, "--glass-tint"},
        {{"--background-tint", "0x", "a", "b"}, "--background-tint"},
        {{"--bevel", "FFFFFF", "a", "b"}, "--bevel"},
        {{"--bevel", "FFFFFF,-1", "a", "b"}, "--bevel"},
        {{"--pack", "uyvy", "a", "b"}, "--pack"},
        {{"--lens", "Window", "a", "b"}, "--lens"},
        {{"--smoothing", "bilinear", "a", "b"}, "--smoothing"},
        {{"a", "b", "c"}, "'c'"},
        {{"a", "b", "--lens"}, "--lens"},
    };
    for (const Row& row : kRows) {
        Options options;
        std::string error;
        EXPECT_FALSE(Parse(row.arguments, options, error)) << row.named;
        EXPECT_NE(error.find(row.named), std::string::npos) << error;
        // main prints the message after a "glimra-lens: " prefix and adds the newline itself, so
        // the message must not bring its own.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The length comes from the string and not from a terminator, so content may hold zero bytes. The
// rewind is needed twice over: reading must start at the first byte, and C demands a repositioning
// between writing and reading one stream. The caller closes the file, which also deletes it.
std::FILE* FileWith(const std::string& content) {
    std::FILE* file = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), file);
    std::rewind(file);
    return file;
}

TEST(LensToolPpm, ReadsHeaderWithCommentsAndTurnsRgbIntoThePixelLayout) {
    // The explicit length 6 keeps the pixel bytes whole: without it the string would end at the
    // 0x00. Comments stand both after the magic and after the width, and exactly one whitespace
    // byte separates 255 from the pixels.
    std::FILE* file = FileWith(std::string("P6 # made by hand\n2 # width\n1\n255\n") +
                               std::string("\x10\x20\x30\xFF\x00\x7F", 6));
    Raster::PixelBufferPtr picture;
    std::string error;
    ASSERT_TRUE(ReadPpm(file, picture, error)) << error;
    std::fclose(file);
    ASSERT_EQ(picture->width, 2);
    ASSERT_EQ(picture->height, 1);
    const std::vector<std::uint8_t> bytes(picture->bits, picture->bits + 8);
    // File bytes 10 20 30 become 30 20 10 00 and FF 00 7F become 7F 00 FF 00: red and blue swap
    // places and a zero fills the fourth byte.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0, 0x7F, 0x00, 0xFF, 0}));
}

TEST(LensToolPpm, RefusesMalformedFiles) {
    struct Row {
        std::string content;
        const char* says;
    };
    // 16384 is one past the widest picture allowed, and 65536 is one more than 16 bits can hold.
    // The rows with bad sizes carry no pixels, so the size must be refused before any pixel is
    // read, or the message would differ. The 65535 row does hold its full six bytes, leaving the
    // maximum value as its only fault. The 2 x 2 picture needs 12 bytes and gets 9.
    const Row kRows[] = {
        {"", "P6"},
        {"P5 1 1 255 a", "P6"},
        {"P6 1", "header"},
        {"P6 x 1 255 abc", "header"},
        {"P6 1 1 255", "header"},
        {"P6 0 1 255 ", "0 x 1"},
        {"P6 16384 2 255 ", "16384 x 2"},
        {"P6 2 65536 255 ", "2 x 65536"},
        {"P6 1 1 65535 abcdef", "65535"},
        {"P6 1 1 0 ", "maximum value 0"},
        {"P6 2 2 255 abcdefghi", "ends early"},
        {"P6 99999999 1 255 ", "header"},
    };
    for (const Row& row : kRows) {
        std::FILE* file = FileWith(row.content);
        Raster::PixelBufferPtr picture;
        std::string error;
        EXPECT_FALSE(ReadPpm(file, picture, error)) << row.content;
        EXPECT_NE(error.find(row.says), std::string::npos) << row.content << ": " << error;
        std::fclose(file);
    }
}

// A random picture written to a file, so Run can read it.
std::string WriteRandomPicture(std::uint16_t width, std::uint16_t height,
                               Raster::PixelBufferPtr& picture) {
    // The seed depends on the size alone, so a failing picture comes back the same on the next
    // run: 301 x 257 gives 301 * 7 + 257 = 2364.
    std::mt19937 random(width * 7 + height);
    picture = Raster::CreateBuffer();
    EXPECT_TRUE(Raster::Allocate(*picture, 32, width, height, true));
    for (std::uint32_t i = 0; i < picture->size; ++i) {
        // The fourth byte of each pixel is zero because ReadPpm will deliver it so; the buffer
        // handed back then equals what Run reads from the file.
        picture->bits[i] = (i % 4 == 3) ? 0 : static_cast<std::uint8_t>(random());
    }
    // The size is part of the name, so pictures of different sizes do not overwrite each other,
    // while equal sizes reuse one file.
    const std::string path = ::testing::TempDir() + "glimra-lens-input-" + std::to_string(width) +
                             "x" + std::to_string(height) + ".ppm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(WritePpm(file, *picture));
    std::fclose(file);
    return path;
}

// A file that cannot be opened gives an empty vector, which then fails the caller's comparison
// with the expected bytes.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return bytes;
    }
    // An int, since a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    std::fclose(file);
    return bytes;
}

// The same pixels take two routes: through Run by way of files, and through a Window lens driven
// directly. At first expected holds the input; Render then draws over it in place, making it the
// reference. The focus at x = 290 lies ten pixels from the last column, 300, so the right edge
// takes part.
TEST(LensToolRun, WritesWhatTheLensDrawsAndReadsBackThePicture) {
    Raster::PixelBufferPtr expected;
    Options options;
    options.input = WriteRandomPicture(301, 257, expected);
    options.output = ::testing::TempDir() + "glimra-lens-output.ppm";
    options.lens = "window";
    options.zoom = 3.5f;
    options.focusGiven = true;
    options.focusX = 290;
    options.focusY = 20;
    options.glassTint = 0x00FFFF00;
    options.backgroundTint = 0xFFFFFFFF;
    options.bevel = {0x000000FF, 0x00FF0000};
    options.smoothing = Raster::Smoothing::Sharp;
    std::string error;
    ASSERT_EQ(GlimraLens::Run(options, error), 0) << error;

    Dededid::Lens::LensSettings settings;
    settings.zoom = 3.5f;
    settings.glassTint = 0x00FFFF00;
    settings.backgroundTint = 0xFFFFFFFF;
    settings.smoothing = Raster::Smoothing::Sharp;
    // The bevel colours are not part of LensSettings but state shared by the whole process, so
    // they must be set before Render.
    Raster::SetBevelColours({0x000000FF, 0x00FF0000});
    Dededid::Lens::Window lens;
    lens.SetSettings(&settings);
    ASSERT_TRUE(lens.Render(*expected, 290, 20));
    // Puts back the same pair that Options starts with, so that tests running later in this
    // process do not inherit the blue and red bevel.
    Raster::SetBevelColours({0x00FFFFFF, 0x00A0A0A0});

    std::FILE* file = std::fopen(options.output.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Raster::PixelBufferPtr written;
    ASSERT_TRUE(ReadPpm(file, written, error)) << error;
    std::fclose(file);
    ASSERT_EQ(written->size, expected->size);
    for (std::uint32_t i = 0; i < expected->size; ++i) {
        // A PPM has no room for the fourth byte; ReadPpm fills in 0 there, whatever the lens left
        // in the buffer.
        if (i % 4 != 3) {
            ASSERT_EQ(written->bits[i], expected->bits[i]) << "byte " << i;
        }
    }
}

// Run is also called with options built in code, not only parsed ones.
TEST(LensToolRun, RefusesAnUnknownLensWithoutWritingTheOutput) {
    Raster::PixelBufferPtr picture;
    Options options;
    options.input = WriteRandomPicture(5, 4, picture);
    options.output = ::testing::TempDir() + "glimra-lens-unknown-lens.ppm";
    // A file left by an earlier run would make the check below see an output that this run never
    // wrote.
    std::remove(options.output.c_str());
    options.lens = "round";
    std::string error;
    EXPECT_NE(GlimraLens::Run(options, error), 0);
    EXPECT_NE(error.find("'round'"), std::string::npos) << error;
    std::FILE* output = std::fopen(options.output.c_str(), "rb");
    EXPECT_EQ(output, nullptr);
    if (output != nullptr) {
        std::fclose(output);
    }
}

// The "none" lens magnifies nothing, so the background tint is the only change to the picture, and
// Tint on the original pixels gives the reference to pack.
TEST(LensToolRun, PacksTheRenderedPictureAsRawBytes) {
    for (const std::uint32_t code : {Orvex::DirectX::FourCcUyvy, Orvex::DirectX::FourCcYuy2}) {
        Raster::PixelBufferPtr expected;
        Options options;
        options.input = WriteRandomPicture(33, 9, expected);
        options.output = ::testing::TempDir() + "glimra-lens-output.raw";
        options.lens = "none";
        options.backgroundTint = 0x00804020;
        options.packCode = code;
        std::string error;
        ASSERT_EQ(GlimraLens::Run(options, error), 0) << error;

        Raster::Tint(*expected, 0x00804020);
        // 9 rows of 33 * 2 = 66 bytes, 594 in all. The zero fill matters because the width is odd:
        // column 32 has no partner to share a pair with, and WritePacked leaves it zero.
        std::vector<std::uint8_t> packed(33 * 2 * 9, 0);
        Orvex::DirectX::PackYuvReference(*expected, packed.data(), 66, code);
        // Comparing the complete file also rules out a header or padding between rows.
        EXPECT_EQ(ReadAll(options.output), packed);
    }
}

// The I-beam's hot spot lies at the focus point (10, 12): its top-left pixel
// at (7, 4), the serifs on rows 4 and 19 beside column 10, the beam in column
// 10 between them; every pixel of it inverts the picture, the rest stays.
TEST(LensToolRun, TextPointerInvertsThePictureUnderIt) {
    // Run works on the file, so this buffer keeps the untouched pixels to compare with.
    Raster::PixelBufferPtr original;
    Options options;
    options.input = WriteRandomPicture(20, 30, original);
    options.output = ::testing::TempDir() + "glimra-lens-text-pointer.ppm";
    options.lens = "none";
    options.focusGiven = true;
    options.focusX = 10;
    options.focusY = 12;
    options.textPointer = true;
    std::string error;
    ASSERT_EQ(GlimraLens::Run(options, error), 0) << error;
    std::FILE* file = std::fopen(options.output.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Raster::PixelBufferPtr written;
    ASSERT_TRUE(ReadPpm(file, written, error)) << error;
    std::fclose(file);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Rows 4 and 19 each hold two strokes of three pixels, columns 7 to 9 and 11 to 13.
            // Column 10 between them must stay as it was, since the beam covers only rows 5 to 18.
            const bool serif = (y == 4 || y == 19) && x >= 7 && x <= 13 && x != 10;
            const bool beam = y >= 5 && y <= 18 && x == 10;
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = std::size_t(y) * original->pitch + x * 4 + c;
                // The ~ works on an int, so the cast back to a byte is needed: 0x30 turns into -49
                // and then into 0xCF.
                const std::uint8_t want =
                    std::uint8_t((serif || beam) ? ~original->bits[i] : original->bits[i]);
                ASSERT_EQ(written->bits[i], want) << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace GlimraLens
