#include "tools/glimra-lens/LensTool.h"

#include "app/Frame.h"
#include "directx/YuvPacking.h"
#include "lens/Fullscreen.h"
#include "lens/HozSplit.h"
#include "lens/Null.h"
#include "lens/Strip.h"
#include "lens/VertSplit.h"
#include "lens/Window.h"
#include "raster/CursorBits.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace GlimraLens {

namespace {

constexpr int kMaxWidth = 16383;
constexpr int kMaxHeight = 65535;

bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Hexadecimal, with or without 0x, at most the given number of digits.
bool ParseHex(const std::string& text, std::uint32_t limit, std::uint32_t& value) {
    std::size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        start = 2;
    }
    if (start == text.size() || text.size() - start > 8) {
        return false;
    }
    std::uint64_t parsed = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        parsed = parsed * 16 + static_cast<std::uint64_t>(digit);
    }
    if (parsed > limit) {
        return false;
    }
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

bool SplitPair(const std::string& text, std::string& first, std::string& second) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
        return false;
    }
    first = text.substr(0, comma);
    second = text.substr(comma + 1);
    return true;
}

bool ParseZoom(const std::string& text, float& zoom) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(parsed >= Dededid::Lens::kMinZoom) || parsed > Dededid::Lens::kMaxZoom) {
        return false;
    }
    // Only the magnifier's own steps.
    const double steps = parsed / Dededid::Lens::kZoomStep;
    if (steps != std::floor(steps)) {
        return false;
    }
    zoom = static_cast<float>(parsed);
    return true;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Reads one header number of a PPM, skipping white space and comments.
bool ReadHeaderNumber(std::FILE* file, long& value) {
    int c = std::fgetc(file);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            c = std::fgetc(file);
        }
        if (c != '#') {
            break;
        }
        while (c != '\n' && c != '\r' && c != EOF) {
            c = std::fgetc(file);
        }
    }
    if (c < '0' || c > '9') {
        return false;
    }
    value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 1000000) {
            return false;
        }
        c = std::fgetc(file);
    }
    // Exactly one white-space character ends the number.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

const char* Usage() {
    return "usage: glimra-lens [options] INPUT.ppm OUTPUT\n"
           "Renders a lens over a binary PPM picture as the magnifier shows it and\n"
           "writes a binary PPM (or, with --pack, the packed YUV bytes). '-' is\n"
           "standard input or output.\n"
           "  --lens NAME               fullscreen (default), window, strip, vertical,\n"
           "                            horizontal or none\n"
           "  --zoom Z                  2.0 ... 36.0 in steps of 0.5 (default 2)\n"
           "  --smoothing NAME          pixels (default), smooth or sharp: how the\n"
           "                            magnified picture is enlarged\n"
           "  --focus X,Y               focus point (default the picture's centre)\n"
           "  --glass-tint WORD         colour effect of the magnified picture, hexadecimal\n"
           "                            (FF000000 nothing, FFFFFFFF invert, 00RRGGBB tint)\n"
           "  --background-tint WORD    colour effect of the rest of the picture\n"
           "  --bevel HIGHLIGHT,SHADOW  button colours as system colour values (red in the\n"
           "                            lowest byte; default 0xFFFFFF,0xA0A0A0)\n"
           "  --pointer ibeam           draw a text pointer of inverting pixels at the focus\n"
           "                            point before the lens runs\n"
           "  --pack UYVY|YUY2          write the packed YUV bytes instead of a picture\n"
           "  --help                    this text\n";
}

bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& error) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return true;
        }
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            files.push_back(argument);
            continue;
        }
        static const char* const kValued[] = {
            "--lens",     "--zoom", "--focus",           "--glass-tint",
            "--bevel",    "--pack", "--background-tint", "--pointer",
            "--smoothing"};
        bool known = false;
        for (const char* name : kValued) {
            known = known || argument == name;
        }
        if (!known) {
            error = "unknown option " + Quoted(argument);
            return false;
        }
        if (i + 1 >= argc) {
            error = argument + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (argument == "--lens") {
            if (!CreateLens(value)) {
                error = "--lens: unknown lens " + Quoted(value) +
                        " (fullscreen, window, strip, vertical, horizontal or none)";
                return false;
            }
            options.lens = value;
        } else if (argument == "--zoom") {
            if (!ParseZoom(value, options.zoom)) {
                error = "--zoom: " + Quoted(value) + " is not 2.0 ... 36.0 in steps of 0.5";
                return false;
            }
        } else if (argument == "--focus") {
            std::string x;
            std::string y;
            if (!SplitPair(value, x, y) || !ParseInt(x, options.focusX) ||
                !ParseInt(y, options.focusY)) {
                error = "--focus: " + Quoted(value) + " is not X,Y in whole numbers";
                return false;
            }
            options.focusGiven = true;
        } else if (argument == "--glass-tint" || argument == "--background-tint") {
            std::uint32_t word = 0;
            if (!ParseHex(value, 0xFFFFFFFFu, word)) {
                error = argument + ": " + Quoted(value) + " is not a hexadecimal 32-bit word";
                return false;
            }
            (argument == "--glass-tint" ? options.glassTint : options.backgroundTint) = word;
        } else if (argument == "--bevel") {
            std::string highlight;
            std::string shadow;
            if (!SplitPair(value, highlight, shadow) ||
                !ParseHex(highlight, 0x00FFFFFFu, options.bevel.highlight) ||
                !ParseHex(shadow, 0x00FFFFFFu, options.bevel.shadow)) {
                error = "--bevel: " + Quoted(value) +
                        " is not HIGHLIGHT,SHADOW in hexadecimal colour values up to FFFFFF";
                return false;
            }
        } else if (argument == "--smoothing") {
            if (value == "pixels") {
                options.smoothing = Raster::Smoothing::Pixels;
            } else if (value == "smooth") {
                options.smoothing = Raster::Smoothing::Smooth;
            } else if (value == "sharp") {
                options.smoothing = Raster::Smoothing::Sharp;
            } else {
                error = "--smoothing: " + Quoted(value) + " is not pixels, smooth or sharp";
                return false;
            }
        } else if (argument == "--pointer") {
            if (value != "ibeam") {
                error = "--pointer: " + Quoted(value) + " is not ibeam";
                return false;
            }
            options.textPointer = true;
        } else {
            if (value == "UYVY") {
                options.packCode = Orvex::DirectX::FourCcUyvy;
            } else if (value == "YUY2") {
                options.packCode = Orvex::DirectX::FourCcYuy2;
            } else {
                error = "--pack: " + Quoted(value) + " is not UYVY or YUY2";
                return false;
            }
        }
    }
    if (files.size() != 2) {
        error = files.size() < 2 ? "an input and an output file are needed (see --help)"
                                 : "too many file names: " + Quoted(files[2]);
        return false;
    }
    options.input = files[0];
    options.output = files[1];
    return true;
}

std::unique_ptr<Dededid::Lens::_Base> CreateLens(const std::string& name) {
    using namespace Dededid::Lens;
    if (name == "fullscreen") {
        return std::make_unique<Fullscreen>();
    }
    if (name == "window") {
        return std::make_unique<Window>();
    }
    if (name == "strip") {
        return std::make_unique<Strip>();
    }
    if (name == "vertical") {
        return std::make_unique<VertSplit>();
    }
    if (name == "horizontal") {
        return std::make_unique<HozSplit>();
    }
    if (name == "none") {
        return std::make_unique<Null>();
    }
    return nullptr;
}

bool ReadPpm(std::FILE* file, Raster::PixelBufferPtr& picture, std::string& error) {
    if (std::fgetc(file) != 'P' || std::fgetc(file) != '6') {
        error = "not a binary PPM picture (no P6 at the start)";
        return false;
    }
    long width = 0;
    long height = 0;
    long maxval = 0;
    if (!ReadHeaderNumber(file, width) || !ReadHeaderNumber(file, height) ||
        !ReadHeaderNumber(file, maxval)) {
        error = "malformed PPM header";
        return false;
    }
    if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) {
        error = "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                " is outside 1 x 1 ... 16383 x 65535";
        return false;
    }
    if (maxval != 255) {
        error = "PPM maximum value " + std::to_string(maxval) + " is not supported (only 255)";
        return false;
    }
    picture = Raster::CreateBuffer();
    if (!picture || !Raster::Allocate(*picture, 32, static_cast<std::uint16_t>(width),
                                      static_cast<std::uint16_t>(height), true)) {
        error = "not enough memory for the picture";
        return false;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (long y = 0; y < height; ++y) {
        if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
            error = "PPM pixel data ends early (row " + std::to_string(y) + " of " +
                    std::to_string(height) + ")";
            return false;
        }
        std::uint8_t* pixel = picture->bits + static_cast<std::size_t>(y) * picture->pitch;
        for (long x = 0; x < width; ++x, pixel += 4) {
            pixel[0] = row[x * 3 + 2];
            pixel[1] = row[x * 3 + 1];
            pixel[2] = row[x * 3];
            pixel[3] = 0;
        }
    }
    return true;
}

Raster::PixelBufferPtr ReadPpmFile(const char* path) {
    Raster::PixelBufferPtr picture;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return picture;
    }
    std::string error;
    if (!ReadPpm(file, picture, error)) {
        picture.reset();
    }
    std::fclose(file);
    return picture;
}

bool WritePpm(std::FILE* file, const Raster::PixelBuffer& picture) {
    if (std::fprintf(file, "P6\n%u %u\n255\n", picture.width, picture.height) < 0) {
        return false;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* pixel = picture.bits + static_cast<std::size_t>(y) * picture.pitch;
        for (int x = 0; x < picture.width; ++x, pixel += picture.bytesPerPixel) {
            row[x * 3] = pixel[2];
            row[x * 3 + 1] = pixel[1];
            row[x * 3 + 2] = pixel[0];
        }
        if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) {
            return false;
        }
    }
    return true;
}

bool WritePacked(std::FILE* file, const Raster::PixelBuffer& picture, std::uint32_t code) {
    const std::size_t pitch = static_cast<std::size_t>(picture.width) * 2;
    const std::size_t size = pitch * picture.height;
    auto* packed = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (packed == nullptr) {
        return false;
    }
    Orvex::DirectX::PackYuv(picture, packed, static_cast<std::uint32_t>(pitch), code);
    const bool written = std::fwrite(packed, 1, size, file) == size;
    std::free(packed);
    return written;
}

Raster::PixelBufferPtr TextPointer(std::int32_t& hotspotX, std::int32_t& hotspotY) {
    static const char* const kRows[] = {
        "XXX.XXX", "...X...", "...X...", "...X...", "...X...", "...X...", "...X...", "...X...",
        "...X...", "...X...", "...X...", "...X...", "...X...", "...X...", "...X...", "XXX.XXX",
    };
    constexpr int kWidth = 7;
    constexpr int kHeight = 16;
    // AND plane above the XOR plane, one 32-bit row each: every AND bit is
    // set (the screen shows through), X sets the XOR bit (it is inverted).
    std::uint8_t mask[2 * kHeight * 4] = {};
    for (int y = 0; y < kHeight; ++y) {
        mask[y * 4] = 0xFF;
        for (int x = 0; x < kWidth; ++x) {
            if (kRows[y][x] == 'X') {
                mask[(kHeight + y) * 4] |= std::uint8_t(0x80 >> x);
            }
        }
    }
    hotspotX = 3;
    hotspotY = 8;
    return Raster::DecodeCursor({mask, kWidth, 2 * kHeight, 1}, nullptr);
}

int Run(const Options& options, std::string& error) {
    auto lens = CreateLens(options.lens);
    if (!lens) {
        error = "unknown lens " + Quoted(options.lens);
        return 2;
    }
    const bool fromStdin = options.input == "-";
    std::FILE* input = fromStdin ? stdin : std::fopen(options.input.c_str(), "rb");
    if (input == nullptr) {
        error = options.input + ": cannot open (" + std::strerror(errno) + ")";
        return 1;
    }
    Raster::PixelBufferPtr picture;
    const bool read = ReadPpm(input, picture, error);
    if (!fromStdin) {
        std::fclose(input);
    }
    if (!read) {
        error = options.input + ": " + error;
        return 1;
    }

    Raster::SetBevelColours(options.bevel);
    Dededid::Lens::LensSettings settings;
    settings.zoom = options.zoom;
    settings.glassTint = options.glassTint;
    settings.backgroundTint = options.backgroundTint;
    settings.smoothing = options.smoothing;
    lens->SetSettings(&settings);
    const int focusX = options.focusGiven ? options.focusX : picture->width / 2;
    const int focusY = options.focusGiven ? options.focusY : picture->height / 2;
    if (options.textPointer) {
        Dededid::FrameState state;
        Dededid::Point hotspot{0, 0};
        Dededid::SetPointerImage(state, TextPointer(hotspot.x, hotspot.y), hotspot);
        Pellomarck::CursorReport report{};
        report.kind = Pellomarck::Pointer;
        report.pointerX = focusX;
        report.pointerY = focusY;
        const Dededid::FocusBounds bounds{0, 0, picture->width, picture->height};
        Dededid::ComposeFrame(state, bounds, Raster::kNoEffect, &report, picture.get(), lens.get());
    } else {
        lens->Render(*picture, focusX, focusY);
    }

    const bool toStdout = options.output == "-";
    std::FILE* output = toStdout ? stdout : std::fopen(options.output.c_str(), "wb");
    if (output == nullptr) {
        error = options.output + ": cannot create (" + std::strerror(errno) + ")";
        return 1;
    }
    bool written = options.packCode != 0 ? WritePacked(output, *picture, options.packCode)
                                         : WritePpm(output, *picture);
    written = (toStdout ? std::fflush(output) == 0 : std::fclose(output) == 0) && written;
    if (!written) {
        error = options.output + ": cannot write";
        return 1;
    }
    return 0;
}

} // namespace GlimraLens
