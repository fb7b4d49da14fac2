/*
 * Decodes the raw bytes of an extended dialog template into a DialogTemplate with its list of
 * controls. Reader keeps one offset into the caller's buffer, without copying it, and each read
 * moves that offset forward, so ParseDialogTemplateEx has to ask for the fields in exactly their
 * stored order. Reads are checked against the size first, and data that ends early throws
 * std::runtime_error instead of giving a partial result.
 */
#include "dialog_template.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr uint16_t ORDINAL_MARK = 0xFFFF;
constexpr uint32_t DS_SETFONT_BIT = 0x40;
constexpr uint32_t DS_SHELLFONT_BITS = 0x48;

class Reader
{
public:
    Reader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    template <class T>
    T Take()
    {
        Need(sizeof(T));
        T value;
        std::memcpy(&value, m_data + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return value;
    }

    // Consumes the terminating zero as well, so the next read starts right behind the text. The
    // limit of 0x7F makes the narrowing to char lossless.
    std::string TakeWideString()
    {
        std::string text;
        for (uint16_t c = Take<uint16_t>(); c != 0; c = Take<uint16_t>()) {
            if (c > 0x7F)
                throw std::runtime_error("non-ASCII character in a dialog template");
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

    // Peeks at the first word without moving on. After 0xFFFF the ordinal is the next word; any
    // other value is already the first character, or the terminator of an empty text, and must be
    // left for TakeWideString.
    TemplateText TakeTextOrOrdinal()
    {
        Need(sizeof(uint16_t));
        uint16_t first;
        std::memcpy(&first, m_data + m_offset, sizeof first);
        if (first == ORDINAL_MARK) {
            m_offset += sizeof first;
            return TemplateText::Ordinal(Take<uint16_t>());
        }
        return TemplateText::Text(TakeWideString());
    }

    // Rounds up to a multiple of four counted from the template's start: 30 becomes 32, and 32
    // stays. It may pass the end of the data, which the next read then catches.
    void AlignToDword() { m_offset = (m_offset + 3) & ~static_cast<size_t>(3); }
    void Skip(size_t count)
    {
        Need(count);
        m_offset += count;
    }

private:
    void Need(size_t count) const
    {
        if (m_offset + count > m_size)
            throw std::runtime_error("dialog template ends early");
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

} // namespace

std::ostream& operator<<(std::ostream& out, const TemplateText& field)
{
    if (field.isOrdinal)
        return out << "ordinal " << field.ordinal;
    return out << '"' << field.text << '"';
}

DialogTemplate ParseDialogTemplateEx(const void* data, size_t size)
{
    Reader in(data, size);
    DialogTemplate dialog{};
    dialog.version = in.Take<uint16_t>();
    dialog.signature = in.Take<uint16_t>();
    if (dialog.version != 1 || dialog.signature != 0xFFFF)
        throw std::runtime_error("not an extended dialog template");
    dialog.helpId = in.Take<uint32_t>();
    dialog.exStyle = in.Take<uint32_t>();
    dialog.style = in.Take<uint32_t>();
    const uint16_t controlCount = in.Take<uint16_t>();
    dialog.x = in.Take<int16_t>();
    dialog.y = in.Take<int16_t>();
    dialog.cx = in.Take<int16_t>();
    dialog.cy = in.Take<int16_t>();
    dialog.menu = in.TakeTextOrOrdinal();
    dialog.windowClass = in.TakeTextOrOrdinal();
    dialog.title = in.TakeWideString();
    // The font fields are stored only when the style asks for them. Reading them regardless would
    // shift everything after; without them they keep the zeros set at initialisation.
    if ((dialog.style & DS_SETFONT_BIT) != 0 || (dialog.style & DS_SHELLFONT_BITS) == DS_SHELLFONT_BITS) {
        dialog.pointSize = in.Take<uint16_t>();
        dialog.weight = in.Take<uint16_t>();
        dialog.italic = in.Take<uint8_t>();
        dialog.charset = in.Take<uint8_t>();
        dialog.typeface = in.TakeWideString();
    }
    for (uint16_t i = 0; i < controlCount; ++i) {
        in.AlignToDword();
        DialogControl control{};
        control.helpId = in.Take<uint32_t>();
        control.exStyle = in.Take<uint32_t>();
        control.style = in.Take<uint32_t>();
        control.x = in.Take<int16_t>();
        control.y = in.Take<int16_t>();
        control.cx = in.Take<int16_t>();
        control.cy = in.Take<int16_t>();
        control.id = in.Take<uint32_t>();
        control.windowClass = in.TakeTextOrOrdinal();
        control.title = in.TakeTextOrOrdinal();
        control.extraCount = in.Take<uint16_t>();
        in.Skip(control.extraCount);
        dialog.controls.push_back(control);
    }
    return dialog;
}
