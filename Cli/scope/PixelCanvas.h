// Fills and lines rasterised into 32-bit pixels (0x00RRGGBB, rows from the top, as a
// top-down Windows DIB section holds them), clipped to the bitmap. Text is left to the
// window, which has the fonts.
#pragma once

#include "FramePrimitives.h"

#include <cstdint>

uint32_t PackedColour(PlotColour colour);

class PixelCanvas
{
public:
    // `pixels` holds width x height entries and outlives the canvas.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width then height, as everywhere
    PixelCanvas(uint32_t* pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]; }

    void Fill(const FrameRect& rect, PlotColour colour);
    void Line(const FrameLine& line);

private:
    void Put(int x, int y, uint32_t packed)
    {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = packed;
    }
    void VerticalRun(int x, int y0, int y1, uint32_t packed);

    uint32_t* pixels_;
    int width_;
    int height_;
};

// Fills, then lines; the texts are not drawn.
void RasteriseFrame(const ScopeFrame& frame, PixelCanvas& canvas);
