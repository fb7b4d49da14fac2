// The accelerometer's settings as named fields in the engineer's units: every
// field described once, as data, and one codec over the table that turns a
// register byte into values and a value text back into the register byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FieldKind {
    Byte,         // the whole register, shown as 0xNN
    Words,        // one word per code: on/off, dc/ac, 2g/4g/8g/16g ...
    Scaled,       // an unsigned count of steps of a unit
    SignedScaled, // a two's complement count of steps of a unit
    Choice,       // one of a list of numbers in a unit, one per code (output rates)
    InterruptSet, // one interrupt source per bit, written as a comma-separated set
};

// A list of texts, indexed by code (Words) or by bit (InterruptSet).
struct FieldWordList
{
    const std::string_view* words;
    size_t count;
};

// A Choice field's numbers, indexed by code, in billionths of its unit; an alias
// is a usual label that stands for the code of the same index (0 for none).
struct FieldChoiceList
{
    const int64_t* nanoValues;
    const int64_t* nanoAliases;
    size_t count;
};

struct FieldInfo
{
    std::string_view name;
    uint8_t reg;
    uint8_t shift; // lowest bit
    uint8_t width; // bits
    FieldKind kind;
    std::string_view unit; // what values are written in; "" for words and plain numbers
    int64_t stepMicro;     // Scaled, SignedScaled: one step in millionths of the unit
    FieldWordList words;   // Words, InterruptSet
    FieldChoiceList choices;

    uint8_t Mask() const { return static_cast<uint8_t>(((1u << width) - 1u) << shift); }
    // The field's bits of a register value, shifted down.
    uint8_t Code(uint8_t registerValue) const { return static_cast<uint8_t>((registerValue & Mask()) >> shift); }
};

// Every field, in register order, each register's from its highest bit down.
const std::vector<FieldInfo>& AllFields();

// A field by its name, in any case.
const FieldInfo* FindField(std::string_view name);

// The fields of one register, in table order; empty for a register without any.
std::vector<const FieldInfo*> FieldsOfRegister(uint8_t reg);

// A field of a read-only register.
bool IsReadOnlyField(const FieldInfo& field);

struct FieldReading
{
    std::string value;     // as 'set' takes it back: "100", "on", "16g", "3.000", "data_ready,watermark"
    std::string_view unit; // "Hz", "g", ... or ""
    bool isNumber = false; // a number (for JSON), not a word
    uint8_t raw = 0;       // the field's bits, shifted down
};

FieldReading DecodeField(const FieldInfo& field, uint8_t registerValue);

// The field's bits for a value text, in the field's unit or one of its dimension
// ("3g", "3000 mg", "10ms", "100"): rounded to the nearest step with halves away
// from zero, then checked against the range. Without a value, why it is refused,
// naming what the field takes in its unit.
struct FieldParse
{
    std::optional<uint8_t> code;
    std::string refusal;
};
FieldParse ParseFieldValue(const FieldInfo& field, std::string_view text);

// The register with only this field's bits replaced by `code`.
uint8_t EncodeField(const FieldInfo& field, uint8_t registerValue, uint8_t code);

// What the field takes, in its unit: "0.000 g to 15.9375 g in steps of 0.0625 g", "on or off".
std::string DescribeFieldValues(const FieldInfo& field);
