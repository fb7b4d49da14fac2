// Reader of extended dialog templates (DLGTEMPLATEEX) as stored in a program's resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// A field that holds either an ordinal or a text (ASCII here).
struct TemplateText
{
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::string text;

    static TemplateText Ordinal(uint16_t value) { return {true, value, {}}; }
    static TemplateText Text(std::string value) { return {false, 0, std::move(value)}; }
    bool operator==(const TemplateText& other) const
    {
        return isOrdinal == other.isOrdinal && ordinal == other.ordinal && text == other.text;
    }
};
std::ostream& operator<<(std::ostream& out, const TemplateText& field);

struct DialogControl
{
    uint32_t helpId;
    uint32_t exStyle;
    uint32_t style;
    int16_t x, y, cx, cy;
    uint32_t id;
    TemplateText windowClass;
    TemplateText title;
    uint16_t extraCount;
};

struct DialogTemplate
{
    uint16_t version;
    uint16_t signature;
    uint32_t helpId;
    uint32_t exStyle;
    uint32_t style;
    int16_t x, y, cx, cy;
    TemplateText menu;
    TemplateText windowClass;
    std::string title;
    uint16_t pointSize;
    uint16_t weight;
    uint8_t italic;
    uint8_t charset;
    std::string typeface;
    std::vector<DialogControl> controls;
};

// Throws std::runtime_error when the data ends early or is not an extended template.
DialogTemplate ParseDialogTemplateEx(const void* data, size_t size);
