// vantle-cli exceptions FILE [--function N]: the exception directory viewer's list, or the
// unwind information of one of its rows. vantle-cli clr FILE [--types]: the .NET header viewer's
// fields and its AssemblyRef list, or its TypeDef list.

#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/clr/ClrRows.h"
#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/exceptions/UnwindInfo.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"

namespace vantle::cli {

namespace {

// Builds the out-of-range message with the right plural and returns whatever UsageError gives. For
// example, row 5 of a one-row list reads "there is no function row 5 (the list has 1 row)". Both
// the text path and the JSON path use it.
int NoSuchFunction(size_t row, size_t rows) {
    std::string message = "'exceptions': there is no function row ";
    message += std::to_string(row);
    message += " (the list has ";
    message += std::to_string(rows);
    message += rows == 1 ? " row)" : " rows)";
    return UsageError(message);
}

}  // namespace

int RunExceptions(const std::vector<std::string>& words, TextOutput& out) {
    // The true flag makes --function an option that carries a value, which is read back through
    // Value. The --types option of clr is a plain switch that is tested with Has.
    auto args = ParseArgs("exceptions", words, {{"--function", true}});
    if (!args) return kExitUsage;
    if (!TakesOneFile("exceptions", *args)) return kExitUsage;
    std::optional<size_t> row;
    // Without --function, row stays empty and the whole list is printed. A value that RowNumber
    // rejects ends the command with kExitUsage.
    if (const std::string* function = args->Value("--function"))
        if (!(row = RowNumber("exceptions", "--function", *function))) return kExitUsage;

    if (out.Options().json) {
        JsonViewOptions options;
        options.descriptor = row;
        // RunOneRowJson counts the rows through the lambda and calls NoSuchFunction when the row
        // is past the end, before any document is written.
        return RunOneRowJson(
            "exceptions", args->positional[0], out, options,
            [](const ViewerFile& f, const SectionList& s) { return ListRuntimeFunctions(f, s).rows.RowCount(); },
            NoSuchFunction);
    }
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    // The translator is built from the collected sections, so CollectSectionList must run first.
    // The same translator serves both the listing and the unwind text of a row.
    const AddressTranslator translator(sections, *file);
    RuntimeFunctionListing listing = ListRuntimeFunctions(ViewerFile::Over(*file), sections, &translator);
    if (!row) return PrintRows(out, listing.status, listing.rows);
    const size_t rows = listing.rows.RowCount();
    // Rows count from zero. With 3 rows, row 3 is already out of range.
    if (*row >= rows) return NoSuchFunction(*row, rows);
    out.Line(listing.status);
    // The unwind text of the row comes from the same listing and translator that the row count was
    // checked against.
    out.Write(UnwindInfoText(*file, translator, GetMachine(*file), listing.rows, *row));
    return out.Finish() ? 0 : kExitWriteError;
}

int RunClr(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("clr", words, {{"--types", false}});
    if (!args) return kExitUsage;
    if (!TakesOneFile("clr", *args)) return kExitUsage;
    // Both lists are in the document; --types changes nothing.
    if (out.Options().json) return RunJsonView("clr", args->positional[0], out);
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    ClrListing clr = ReadClr(ViewerFile::Over(*file), sections);
    // An image with no CLR header prints only the line saying so and still exits with 0.
    if (!clr.present) {
        out.Line(clr.absence);
        return out.Finish() ? 0 : kExitWriteError;
    }
    // With --types, only the status and the TypeDef rows are printed, without the header fields.
    if (args->Has("--types")) return PrintRows(out, clr.typesStatus, clr.types);
    // By default the header fields come first, then the AssemblyRef rows with their status line.
    out.Write(clr.text);
    return PrintRows(out, clr.referencesStatus, clr.references);
}

}  // namespace vantle::cli
