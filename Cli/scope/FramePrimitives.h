// A frame as plain drawing steps, for any renderer: filled rectangles, one-pixel lines and
// text items, in pixels from the top left, drawn in the order given (fills, lines, texts).
#pragma once

#include "PlotPalette.h"

#include <string>
#include <vector>

// Right and bottom excluded.
struct FrameRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct FrameFill
{
    FrameRect rect;
    PlotColour colour;
};

// Both ends included.
struct FrameLine
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    PlotColour colour;
};

enum class TextAnchor { Left, Centre, Right };

// (x, y) is the top of the text, at its left, centre or right as `anchor` says.
struct FrameText
{
    int x = 0;
    int y = 0;
    std::string text;
    PlotColour colour;
    TextAnchor anchor = TextAnchor::Left;
};

struct FrameGridRow
{
    double value = 0;
    int y = 0;
};

struct ScopeFrame
{
    int width = 0;
    int height = 0;
    FrameRect plot; // where the traces are drawn
    std::vector<FrameGridRow> gridRows; // the value axis's labelled rows
    std::vector<FrameFill> fills;
    std::vector<FrameLine> lines;
    std::vector<FrameText> texts;

    // Empty, at a new size; the lists keep their storage for the next frame.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width then height, as everywhere
    void Clear(int newWidth, int newHeight)
    {
        width = newWidth;
        height = newHeight;
        plot = {};
        gridRows.clear();
        fills.clear();
        lines.clear();
        texts.clear();
    }
};
