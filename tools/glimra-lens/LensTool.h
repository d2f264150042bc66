#pragma once
// glimra-lens: renders a lens over a picture as the magnifier would show it.
// The pieces of the command, so that tests can drive them one by one.

#include "lens/Lens.h"
#include "raster/ColourEffect.h"
#include "raster/Enlarge.h"
#include "raster/PixelBuffer.h"
#include "raster/Stretch.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace GlimraLens {

struct Options {
    std::string lens = "fullscreen";
    float zoom = 2.0f;
    bool focusGiven = false;
    int focusX = 0;
    int focusY = 0;
    Raster::ColourEffect glassTint = Raster::kNoEffect;
    Raster::ColourEffect backgroundTint = Raster::kNoEffect;
    Raster::BevelColourValues bevel = {0x00FFFFFF, 0x00A0A0A0};
    Raster::Smoothing smoothing = Raster::Smoothing::Pixels;
    // Draws a monochrome text pointer (an I-beam of inverting pixels) with its
    // hot spot at the focus point before the lens runs, as frames do.
    bool textPointer = false;
    // Zero: write a PPM picture; otherwise the four-character code to pack to.
    std::uint32_t packCode = 0;
    std::string input;
    std::string output;
    bool help = false;
};

const char* Usage();

// Fills the options from the command line (argv[0] is the program). False
// with a one-line message naming what is wrong.
bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& error);

// The lens for a --lens name ("none" is the lens that magnifies nothing);
// null for an unknown name.
std::unique_ptr<Dededid::Lens::_Base> CreateLens(const std::string& name);

// The text pointer of --pointer ibeam: 7 x 16, every drawn pixel inverting
// (AND 1, XOR 1), hot spot in the middle of the beam.
Raster::PixelBufferPtr TextPointer(std::int32_t& hotspotX, std::int32_t& hotspotY);

// Reads a binary PPM (P6, maxval 255) into a new 32-bit buffer: each pixel's
// bytes become blue, green, red and 0. False with a message when the file is
// malformed or the picture cannot be held (wider than 16383 pixels).
bool ReadPpm(std::FILE* file, Raster::PixelBufferPtr& picture, std::string& error);
// The same from the file at path; null when it cannot be opened or read.
Raster::PixelBufferPtr ReadPpmFile(const char* path);
// Writes the buffer as a binary PPM.
bool WritePpm(std::FILE* file, const Raster::PixelBuffer& picture);
// Writes the packed YUV form of the buffer: height rows of 2 x width bytes
// (an odd last column stays zero).
bool WritePacked(std::FILE* file, const Raster::PixelBuffer& picture, std::uint32_t code);

// Reads the input, renders the lens, writes the output. Returns the exit
// code (2 for an unknown lens, 1 when a file cannot be read or written); on
// failure the message says what went wrong.
int Run(const Options& options, std::string& error);

} // namespace GlimraLens
