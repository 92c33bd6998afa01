// vantle-cli sections | imports | bound-imports | exports | delay-imports FILE: the lists of the
// table viewers.
//
// Line 1 is the status line as the viewer shows it; then one line per row of the list, its
// cells joined by two blanks, exactly as "复制整个表" copies them.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/viewers/BoundImportRows.h"
#include "core/viewers/DelayImportRows.h"
#include "core/viewers/ExportRows.h"
#include "core/viewers/ImportRows.h"
#include "core/viewers/SectionTableRows.h"

namespace vantle::cli {

namespace {

// The message picks singular or plural: row 5 of a one-row list gives "(the list has 1 row)".
int RowBeyondTheList(const char* command, size_t row, size_t rows) {
    return UsageError(std::string("'") + command + "': there is no descriptor row " + std::to_string(row) +
                      " (the list has " + std::to_string(rows) + (rows == 1 ? " row)" : " rows)"));
}

}  // namespace

int RunSections(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("sections", words, {});
    if (!args) return kExitUsage;
    if (!TakesOneFile("sections", *args)) return kExitUsage;
    // JSON mode goes straight to RunJsonView without opening the file here.
    if (out.Options().json) return RunJsonView("sections", args->positional[0], out);
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    // The section list as the report of this file leaves it.
    SectionList sections;
    CollectSectionList(&*file, sections);
    // The listing is built over the opened file and the section list collected just before.
    SectionListing listing = ListSections(ViewerFile::Over(*file), sections);
    return PrintRows(out, listing.status, listing.rows);
}

int RunImports(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("imports", words,
                          {{"--descriptor", true}, {"--original-first-thunk", false}, {"--first-thunk", false}});
    if (!args) return kExitUsage;
    if (!TakesOneFile("imports", *args)) return kExitUsage;
    // Choosing both thunk arrays, or a thunk array without --descriptor, is a usage error reported
    // before the file is opened.
    const bool original = args->Has("--original-first-thunk");
    const bool first = args->Has("--first-thunk");
    if (original && first) return UsageError("'imports': choose --original-first-thunk or --first-thunk, not both");
    const std::string* descriptor = args->Value("--descriptor");
    if ((original || first) && descriptor == nullptr)
        return UsageError("'imports': --original-first-thunk and --first-thunk need --descriptor");
    std::optional<size_t> row;
    // RowNumber's result is assigned inside the condition, so an unreadable number exits with
    // kExitUsage and a valid one leaves `row` set.
    if (descriptor != nullptr && !(row = RowNumber("imports", "--descriptor", *descriptor))) return kExitUsage;
    if (out.Options().json) {
        JsonViewOptions options;
        options.descriptor = row;
        if (original) options.thunkArray = ThunkArray::OriginalFirstThunk;
        if (first) options.thunkArray = ThunkArray::FirstThunk;
        // RunOneRowJson gets a row counter and the same out-of-range message builder as text mode,
        // so both modes reject a row past the list in the same way.
        return RunOneRowJson(
            "imports", args->positional[0], out, options,
            [](const ViewerFile& f, const SectionList& s) { return ListImportDescriptors(f, s).rows.RowCount(); },
            [](size_t r, size_t rows) { return RowBeyondTheList("imports", r, rows); });
    }

    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    const ViewerFile source = ViewerFile::Over(*file);
    // One translator for the whole run: an image may have 65535 sections.
    const AddressTranslator translator(sections, *file);
    ImportDescriptorListing descriptors = ListImportDescriptors(source, sections, &translator);
    // Without --descriptor only the descriptor list is printed, and no thunks are read.
    if (!row) return PrintRows(out, descriptors.status, descriptors.rows);
    // Rows are indices into the list: with 3 rows, 3 is rejected.
    if (*row >= descriptors.rows.RowCount()) return RowBeyondTheList("imports", *row, descriptors.rows.RowCount());
    // The radio button as the load left it, unless one is chosen.
    ThunkArray array = descriptors.firstThunkChecked ? ThunkArray::FirstThunk : ThunkArray::OriginalFirstThunk;
    if (original) array = ThunkArray::OriginalFirstThunk;
    if (first) array = ThunkArray::FirstThunk;
    // The rows are printed before the file closes: their names are read from it, not copied.
    ThunkListing thunks = ListThunks(source, sections, descriptors.rows.Row(*row), array, &translator, true);
    // The status line is the descriptor status followed by the thunk listing's suffix.
    return PrintRows(out, descriptors.status + thunks.statusSuffix, thunks.rows);
}

int RunBoundImports(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("bound-imports", words, {{"--descriptor", true}});
    if (!args) return kExitUsage;
    if (!TakesOneFile("bound-imports", *args)) return kExitUsage;
    std::optional<size_t> row;
    // Only a --descriptor that is present is parsed; a bad number exits with kExitUsage.
    if (const std::string* descriptor = args->Value("--descriptor"))
        if (!(row = RowNumber("bound-imports", "--descriptor", *descriptor))) return kExitUsage;
    if (out.Options().json) {
        JsonViewOptions options;
        options.descriptor = row;
        return RunOneRowJson(
            "bound-imports", args->positional[0], out, options,
            [](const ViewerFile& f, const SectionList& s) { return ListBoundImports(f, s).rows.RowCount(); },
            [](size_t r, size_t rows) { return RowBeyondTheList("bound-imports", r, rows); });
    }

    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    const ViewerFile source = ViewerFile::Over(*file);
    BoundImportListing descriptors = ListBoundImports(source, sections);
    // Without a row, only the bound import descriptors are printed.
    if (!row) return PrintRows(out, descriptors.status, descriptors.rows);
    if (*row >= descriptors.rows.RowCount()) return RowBeyondTheList("bound-imports", *row, descriptors.rows.RowCount());
    // ListForwarders takes the whole descriptor rows and the chosen index, not a single row.
    ForwarderListing forwarders = ListForwarders(source, sections, descriptors.rows, *row);
    // As with imports, the status line is the descriptor status plus the forwarder listing's
    // suffix.
    return PrintRows(out, descriptors.status + forwarders.statusSuffix, forwarders.rows);
}

// The status line, the export directory's fields, one empty line, then the exports.
int RunExports(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("exports", words, {});
    if (!args) return kExitUsage;
    if (!TakesOneFile("exports", *args)) return kExitUsage;
    // JSON mode needs no file opened here.
    if (out.Options().json) return RunJsonView("exports", args->positional[0], out);
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    // The names are copied by the pieces of the file that hold them: the rows are in ordinal
    // order, not in the order of the names in the file, and reading each name in place would
    // refill the read-ahead window again and again.
    ExportListing listing = ListExports(ViewerFile::Over(*file), sections);
    // The extra text printed before the rows is the directory's fields followed by a CRLF.
    return PrintRows(out, listing.status, listing.rows, ExportDirectoryText(listing) + "\r\n");
}

int RunDelayImports(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("delay-imports", words, {{"--descriptor", true}});
    if (!args) return kExitUsage;
    if (!TakesOneFile("delay-imports", *args)) return kExitUsage;
    std::optional<size_t> row;
    if (const std::string* descriptor = args->Value("--descriptor"))
        if (!(row = RowNumber("delay-imports", "--descriptor", *descriptor))) return kExitUsage;
    if (out.Options().json) {
        JsonViewOptions options;
        options.descriptor = row;
        return RunOneRowJson(
            "delay-imports", args->positional[0], out, options,
            [](const ViewerFile& f, const SectionList& s) { return ListDelayDescriptors(f, s).rows.RowCount(); },
            [](size_t r, size_t rows) { return RowBeyondTheList("delay-imports", r, rows); });
    }

    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    const ViewerFile source = ViewerFile::Over(*file);
    // As with imports, one translator is shared by the descriptor listing and the thunk listing.
    const AddressTranslator translator(sections, *file);
    DelayDescriptorListing descriptors = ListDelayDescriptors(source, sections, &translator);
    if (!row) return PrintRows(out, descriptors.status, descriptors.rows);
    if (*row >= descriptors.rows.RowCount()) return RowBeyondTheList("delay-imports", *row, descriptors.rows.RowCount());
    ThunkListing thunks =
        ListDelayThunks(source, sections, descriptors.rows.Row(*row), descriptors.imageBase, &translator, true);
    // The status line joins the descriptor status with the thunk listing's suffix.
    return PrintRows(out, descriptors.status + thunks.statusSuffix, thunks.rows);
}

}  // namespace vantle::cli
