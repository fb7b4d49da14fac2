/*
 * Writes packed colours straight into the caller's pixel rows. Fill and VerticalRun trim their
 * ranges to the bitmap before writing, while slanted lines go through Put, which tests each pixel.
 * Line sends vertical lines to VerticalRun and horizontal ones to a one-row Fill.
 */
#include "PixelCanvas.h"

#include <algorithm>
#include <cstdlib>

// The top byte stays 0: r 0x12, g 0x34, b 0x56 gives 0x123456.
uint32_t PackedColour(PlotColour colour)
{
    return (static_cast<uint32_t>(colour.r) << 16) | (static_cast<uint32_t>(colour.g) << 8) | colour.b;
}

void PixelCanvas::Fill(const FrameRect& rect, PlotColour colour)
{
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, width_);
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, height_);
    const uint32_t packed = PackedColour(colour);
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = pixels_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
        // A rectangle beyond the right edge has its right end clipped below its left, as 120 and
        // 100 at width 100. The max makes that an empty range instead of a backward one.
        std::fill(row + left, row + std::max(left, right), packed);
    }
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a column, its two ends in either order, a colour
void PixelCanvas::VerticalRun(int x, int y0, int y1, uint32_t packed)
{
    if (x < 0 || x >= width_)
        return;
    // Both ends are drawn, hence height_ - 1 and the <= below: y0 = 5, y1 = 2 colours four rows, 2
    // to 5.
    const int top = std::max(std::min(y0, y1), 0);
    const int bottom = std::min(std::max(y0, y1), height_ - 1);
    for (int y = top; y <= bottom; ++y)
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = packed;
}

void PixelCanvas::Line(const FrameLine& line)
{
    const uint32_t packed = PackedColour(line.colour);
    if (line.x0 == line.x1) {
        VerticalRun(line.x0, line.y0, line.y1, packed);
        return;
    }
    if (line.y0 == line.y1) {
        // Fill excludes right and bottom but a line includes both ends, hence the + 1: x 3 to 7
        // colours five pixels.
        Fill({std::min(line.x0, line.x1), line.y0, std::max(line.x0, line.x1) + 1, line.y0 + 1}, line.colour);
        return;
    }
    // Bresenham, every step clipped on its own: lines here are short or axis-parallel.
    int x = line.x0;
    int y = line.y0;
    const int dx = std::abs(line.x1 - line.x0);
    const int dy = -std::abs(line.y1 - line.y0);
    const int sx = line.x0 < line.x1 ? 1 : -1;
    const int sy = line.y0 < line.y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Put(x, y, packed);
        if (x == line.x1 && y == line.y1)
            break;
        // Taken once, so both tests see the same error and a step may move x and y together. From
        // (0,0) to (3,1) the pixels are (0,0), (1,0), (2,1), (3,1).
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void RasteriseFrame(const ScopeFrame& frame, PixelCanvas& canvas)
{
    for (const FrameFill& fill : frame.fills)
        canvas.Fill(fill.rect, fill.colour);
    for (const FrameLine& line : frame.lines)
        canvas.Line(line);
}
