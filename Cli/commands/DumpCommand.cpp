/*
 * Reads the device's registers one by one into rows, then prints the rows as text, CSV or JSON.
 * AddDumpCommand ties the subcommand to RunDump, which needs a ready session before its first
 * read. All reading ends before any writing begins, so the writers work from the stored rows and
 * cause no bus traffic. A failed read leaves its row without a value and changes the exit code,
 * but the registers after it are still read.
 */
#include "DumpCommand.h"

#include "BoundSession.h"
#include "FieldOutput.h"
#include "Labels.h"
#include "RegisterLookup.h"
#include "ResultText.h"

#include "FormatOption.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr char FAILED_VALUE_TEXT[] = "XX";
// Fields stand under their register's row, in line with its name.
constexpr char FIELD_INDENT[] = "      ";

// An empty value means either a reserved register or a failed read; the writers tell the two apart
// by asking the entry whether it is reserved.
struct DumpRow
{
    // Not owned: it points into REGISTER_TABLE.
    const RegisterEntry* entry;
    std::optional<uint8_t> value;
};

// The row's fields; none for a register that could not be read.
std::vector<FieldRow> FieldRows(const DumpRow& row)
{
    std::vector<FieldRow> fields;
    if (row.value) {
        // Decodes the byte already read instead of reading again, so the fields agree with the
        // value shown for their register.
        for (const FieldInfo* field : FieldsOfRegister(row.entry->number))
            fields.push_back(ReadFieldRow(*field, *row.value));
    }
    return fields;
}

// Pads each column to its width; a longer text pushes the rest of the line to the right, and the
// whole line is cut at 159 characters. A string_view need not end in a null, so name and type are
// copied into strings and the description is printed with an explicit length.
std::string TextLine(const std::string& num, std::string_view name, std::string_view type, const std::string& value,
                     std::string_view description)
{
    char line[160];
    (void)std::snprintf(line, sizeof line, "%-5s %-15s %-4s %-5s %.*s", num.c_str(), std::string(name).c_str(),
                        std::string(type).c_str(), value.c_str(), static_cast<int>(description.size()),
                        description.data());
    return line;
}

std::string DialogValueText(const std::optional<uint8_t>& value)
{
    if (!value)
        return FAILED_VALUE_TEXT;
    // Room for two hex digits and the closing null; 10 gives "0A".
    char text[4];
    (void)std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(*value));
    return text;
}

void WriteText(const std::vector<DumpRow>& rows, bool decode, std::ostream& out)
{
    out << TextLine("Num", "Name", "Type", "Value", "Description") << "\n";
    for (const DumpRow& row : rows) {
        // The reserved registers are one line, as in the dialog; they are never read.
        const std::string value = row.entry->Reserved() ? "" : DialogValueText(row.value);
        out << TextLine(NumberText(*row.entry), row.entry->name, AccessText(row.entry->access), value,
                        row.entry->description)
            << "\n";
        // Reserved and failed registers have no value, so FieldRows gives them no lines here.
        if (decode) {
            for (const FieldRow& field : FieldRows(row))
                out << FIELD_INDENT << FieldTextLine(field) << "\n";
        }
    }
}

// Reserved registers are left out, and a failed read leaves its value column empty where the text
// form shows XX.
void WriteCsv(const std::vector<DumpRow>& rows, bool decode, std::ostream& out)
{
    out << "number,name,type,value,description\n";
    for (const DumpRow& row : rows) {
        if (row.entry->Reserved())
            continue;
        // The cast makes the number print as digits; a one-byte integer would go to the stream as
        // a character, 57 as "9".
        out << static_cast<unsigned>(row.entry->number) << "," << CsvField(std::string(row.entry->name)) << ","
            << CsvField(std::string(AccessText(row.entry->access))) << "," << (row.value ? HexByte(*row.value) : "")
            << "," << CsvField(std::string(row.entry->description)) << "\n";
    }
    if (!decode)
        return;
    // A second table after a blank line, so the first reads as it always has.
    out << "\n" << FIELD_CSV_HEADER << "\n";
    // Needs no check for reserved registers, as their rows yield no fields.
    for (const DumpRow& row : rows) {
        for (const FieldRow& field : FieldRows(row))
            out << FieldCsvLine(field) << "\n";
    }
}

// Builds the whole document before writing it, so the output is a single object and not one per
// line. Reserved registers are left out.
void WriteJson(const std::vector<DumpRow>& rows, bool decode, std::ostream& out)
{
    nlohmann::ordered_json registers = nlohmann::ordered_json::array();
    for (const DumpRow& row : rows) {
        if (row.entry->Reserved())
            continue;
        nlohmann::ordered_json entry;
        entry["number"] = row.entry->number;
        entry["name"] = row.entry->name;
        entry["type"] = AccessText(row.entry->access);
        // A failed read gives null, so the key is present for each listed register. The explicit
        // JSON type gives both branches of the conditional a common type.
        entry["value"] = row.value ? nlohmann::ordered_json(HexByte(*row.value)) : nullptr;
        entry["description"] = row.entry->description;
        if (decode) {
            nlohmann::ordered_json fields = nlohmann::ordered_json::array();
            for (const FieldRow& field : FieldRows(row))
                fields.push_back(FieldJson(field, false));
            // Set even when the list is empty, so with decode a failed register has an empty array
            // here.
            entry["fields"] = fields;
        }
        registers.push_back(entry);
    }
    nlohmann::ordered_json document;
    document["registers"] = registers;
    out << document.dump(2) << "\n";
}

} // namespace

void AddDumpCommand(CLI::App& app, CommandContext& context)
{
    struct DumpArguments
    {
        OutputFormat format = OutputFormat::Text;
        bool decode = false;
    };
    // Parsing and the callback happen after this function has returned, so the option values live
    // on the heap and the callback's copy of the pointer keeps them alive. The context is captured
    // by reference and must outlive the app's parsing.
    auto arguments = std::make_shared<DumpArguments>();
    CLI::App* command = app.add_subcommand("dump",
                                           "The register map: register 0, the reserved 1 to 28 (never read), "
                                           "29 to 57; a failed register shows XX and the dump goes on");
    command->add_flag("--decode", arguments->decode,
                      "Also each register's fields in their units: under its row (text), in \"fields\" (JSON), "
                      "or as a second table after a blank line (CSV)");
    AddFormatOption(*command, arguments->format);
    command->callback([&context, arguments] {
        context.exitCode = RunDump(context.bus, context.console, arguments->format, arguments->decode);
    });
}

ExitCode RunDump(SensorBus& bus, const Console& console, OutputFormat format, bool decode)
{
    BoundSession session(bus);
    // Ends before any output is written, so a missing driver leaves no empty table behind.
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;

    ExitCode exitCode = EXIT_SUCCESS_CODE;
    std::vector<DumpRow> rows;
    // The loop variable must stay a reference: each row keeps its address, and a copy would be
    // gone by the time the writers use it. The table's order is also the order of the output.
    for (const RegisterEntry& entry : REGISTER_TABLE) {
        DumpRow row{&entry, std::nullopt};
        if (!entry.Reserved()) {
            uint8_t value = 0;
            const int32_t result = bus.Read(entry.number, value);
            if (result == GS_OK) {
                row.value = value;
            } else {
                console.Message("reading register " + RegisterLabel(entry.number) +
                                " failed: " + DescribeResult(result));
                // Later successful reads don't reset this, so one failure anywhere decides the
                // exit code, though the rows are still printed.
                exitCode = EXIT_DEVICE_FAILURE;
            }
        }
        rows.push_back(row);
    }

    switch (format) {
    case OutputFormat::Text:
        WriteText(rows, decode, console.out);
        break;
    case OutputFormat::Csv:
        WriteCsv(rows, decode, console.out);
        break;
    case OutputFormat::Json:
        WriteJson(rows, decode, console.out);
        break;
    }
    return exitCode;
}
