/*
 * Reads named register fields and prints them in their units. The callback resolves all names to
 * field descriptions before RunGet starts. RunGet then works in two passes: the first reads each
 * needed register once into a map, the second decodes the fields from that map in the order they
 * were asked for. WriteRows prints what could be read.
 */
#include "GetCommand.h"

#include "BoundSession.h"
#include "FieldNames.h"
#include "FieldOutput.h"
#include "FormatOption.h"
#include "Labels.h"
#include "ResultText.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>

#include <map>
#include <memory>
#include <optional>

namespace {

// With no rows, text prints nothing, CSV still prints its header and JSON prints an empty fields
// array.
void WriteRows(const std::vector<FieldRow>& rows, OutputFormat format, std::ostream& out)
{
    switch (format) {
    case OutputFormat::Text:
        for (const FieldRow& row : rows)
            out << FieldTextLine(row) << "\n";
        break;
    case OutputFormat::Csv:
        out << FIELD_CSV_HEADER << "\n";
        for (const FieldRow& row : rows)
            out << FieldCsvLine(row) << "\n";
        break;
    case OutputFormat::Json: {
        nlohmann::ordered_json fields = nlohmann::ordered_json::array();
        for (const FieldRow& row : rows)
            fields.push_back(FieldJson(row, true));
        nlohmann::ordered_json document;
        document["fields"] = fields;
        out << document.dump(2) << "\n";
        break;
    }
    }
}

struct GetArguments
{
    std::vector<std::string> names;
    OutputFormat format = OutputFormat::Text;
};

} // namespace

void AddGetCommand(CLI::App& app, CommandContext& context)
{
    // Shared with the callback, because parsing fills it after this function has returned.
    auto arguments = std::make_shared<GetArguments>();
    CLI::App* command = app.add_subcommand("get", "Read fields of the registers in their units: name = value unit");
    command->add_option("FIELD", arguments->names, "A field name, in any case: " + FieldNameList())->required();
    AddFormatOption(*command, arguments->format);
    command->callback([&context, arguments] {
        std::vector<const FieldInfo*> fields;
        for (const std::string& name : arguments->names)
            fields.push_back(&ParseFieldName(name));
        context.exitCode = RunGet(context.bus, context.console, fields, arguments->format);
    });
}

ExitCode RunGet(SensorBus& bus, const Console& console, const std::vector<const FieldInfo*>& fields,
                OutputFormat format)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;

    ExitCode exitCode = EXIT_SUCCESS_CODE;
    // A register missing from the map has not been tried; an empty value means its read failed.
    std::map<uint8_t, std::optional<uint8_t>> values;
    for (const FieldInfo* field : fields) {
        // Two fields of one register cost one read. A failed register is skipped too, so it is
        // neither retried nor reported twice.
        if (values.count(field->reg) != 0)
            continue;
        uint8_t value = 0;
        const int32_t result = bus.Read(field->reg, value);
        if (result == GS_OK) {
            values[field->reg] = value;
        } else {
            values[field->reg] = std::nullopt;
            console.Message("reading register " + RegisterLabel(field->reg) + " failed: " + DescribeResult(result));
            // When several registers fail, the code of the last failure is the one returned; later
            // successes do not reset it.
            exitCode = ExitCodeForResult(result);
        }
    }

    std::vector<FieldRow> rows;
    for (const FieldInfo* field : fields) {
        // The first pass left an entry for each field's register, so the lookup adds nothing here.
        // A field named twice gives two rows.
        if (const std::optional<uint8_t>& value = values[field->reg])
            rows.push_back(ReadFieldRow(*field, *value));
    }
    WriteRows(rows, format, console.out);
    return exitCode;
}
