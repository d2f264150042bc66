#include "raster/CursorImage.h"

#include "raster/CursorBits.h"

#include <cstdlib>

namespace Raster {

void FreeDeleter::operator()(void* memory) const {
    std::free(memory);
}

namespace {

struct DcOwner {
    HDC dc;
    ~DcOwner() {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
    }
};

struct BitmapOwner {
    HBITMAP bitmap;
    ~BitmapOwner() {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
};

HDC CreateDisplayDc() {
    return CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
}

CursorDcFunction cursorDcFunction = &CreateDisplayDc;

BitmapBits View(const BitmapPixels& pixels) {
    return {pixels.bits.get(), pixels.width, pixels.height, pixels.bitsPerPixel};
}

} // namespace

bool ReadBitmapBits(HDC dc, HBITMAP bitmap, BitmapPixels& out, std::uint16_t bitsPerPixel) {
    out = BitmapPixels{};
    if (GetObjectW(bitmap, sizeof(out.description), &out.description) == 0) {
        return false;
    }
    const BITMAP& description = out.description;
    if (description.bmWidth <= 0 || description.bmHeight <= 0) {
        return false;
    }
    const std::uint16_t depth = bitsPerPixel != 0 ? bitsPerPixel : description.bmBitsPixel;
    const std::size_t infoSize = sizeof(BITMAPINFOHEADER) + ColourTableBytes(depth);
    std::unique_ptr<BITMAPINFO, FreeDeleter> info(
        static_cast<BITMAPINFO*>(std::calloc(1, infoSize)));
    if (!info) {
        return false;
    }
    BITMAPINFOHEADER& header = info->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = description.bmWidth;
    header.biHeight = -description.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = depth;
    header.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, UINT(description.bmHeight), nullptr, info.get(), DIB_RGB_COLORS);

    // Whatever the system said, the rows are read with the stride computed
    // here, so the buffer must hold at least that much.
    const std::uint64_t needed =
        std::uint64_t(DibStride(depth, description.bmWidth)) * std::uint64_t(description.bmHeight);
    std::uint64_t size = header.biSizeImage;
    if (size < needed) {
        size = needed;
    }
    if (size == 0 || size > 0x7FFFFFFF) {
        return false;
    }
    out.bits.reset(static_cast<std::uint8_t*>(std::calloc(1, std::size_t(size))));
    if (!out.bits) {
        return false;
    }
    // The first call may have changed the header; ask for the same layout again.
    header.biWidth = description.bmWidth;
    header.biHeight = -description.bmHeight;
    header.biBitCount = depth;
    header.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, UINT(description.bmHeight), out.bits.get(), info.get(),
              DIB_RGB_COLORS);
    out.width = description.bmWidth;
    out.height = description.bmHeight;
    out.bitsPerPixel = depth;
    return true;
}

CursorDcFunction SetCursorDcFunction(CursorDcFunction function) {
    const CursorDcFunction previous = cursorDcFunction;
    cursorDcFunction = function != nullptr ? function : &CreateDisplayDc;
    return previous;
}

PixelBufferPtr CaptureCursorImage(HICON cursor, HotSpot* hotSpot) {
    DcOwner dc{cursorDcFunction()};
    // Without a device context the bitmaps read as zeros, which would decode
    // as an opaque black square.
    if (dc.dc == nullptr) {
        return nullptr;
    }
    ICONINFO iconInfo{};
    if (cursor == nullptr || !GetIconInfo(cursor, &iconInfo)) {
        return nullptr;
    }
    BitmapOwner mask{iconInfo.hbmMask};
    BitmapOwner colour{iconInfo.hbmColor};
    if (hotSpot != nullptr) {
        hotSpot->x = std::int32_t(iconInfo.xHotspot);
        hotSpot->y = std::int32_t(iconInfo.yHotspot);
    }
    BitmapPixels maskPixels;
    if (mask.bitmap == nullptr || !ReadBitmapBits(dc.dc, mask.bitmap, maskPixels, 1)) {
        return nullptr;
    }
    const BitmapBits maskBits = View(maskPixels);
    if (colour.bitmap == nullptr) {
        return DecodeCursor(maskBits, nullptr);
    }
    BitmapPixels colourPixels;
    if (!ReadBitmapBits(dc.dc, colour.bitmap, colourPixels)) {
        return nullptr;
    }
    if (colourPixels.bitsPerPixel != 24 && colourPixels.bitsPerPixel != 32) {
        // Shallower colour bitmaps are read again as 32-bit pixels, which
        // GDI converts from whatever the bitmap holds.
        if (!ReadBitmapBits(dc.dc, colour.bitmap, colourPixels, 32)) {
            return nullptr;
        }
    }
    const BitmapBits colourBits = View(colourPixels);
    return DecodeCursor(maskBits, &colourBits);
}

} // namespace Raster
