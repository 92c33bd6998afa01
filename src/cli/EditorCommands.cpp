// vantle-cli dos-header | file-header | optional-header | data-directories | debug-directory FILE:
// the header editors' texts as their windows show them after loading FILE; and vantle-cli
// timestamp, the time stamp converter in either direction.

#include <optional>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/editors/DebugDirectoryEditor.h"
#include "core/editors/HeaderEditors.h"
#include "core/image/Gbk.h"
#include "core/image/ValueFormat.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/tools/TimeStampConvert.h"

namespace vantle::cli {

namespace {

// Runs `text` over the one PE image FILE of the command's words and prints what it gives.
template <class MakeText>
int RunOnImage(const char* command, const std::vector<std::string>& words, TextOutput& out, MakeText makeText) {
    // With an empty option list, these commands take no options.
    auto args = ParseArgs(command, words, {});
    if (!args) return kExitUsage;
    if (args->positional.size() != 1) return UsageError(std::string("'") + command + "' takes exactly one FILE");
    // Under JSON, the view with the same command name opens the file itself, and makeText is never
    // called.
    if (out.Options().json) return RunJsonView(command, args->positional[0], out);
    int status = 0;
    // On failure, OpenPeImage sets status to the exit code that is returned.
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    out.Write(makeText(*file));
    return out.Finish() ? 0 : kExitWriteError;
}

// Letters turned into capitals, as the converter's field turns typed letters.
std::string UpperCase(std::string text) {
    // Only ASCII a to z change; every other byte, including UTF-8 sequences, stays as it is. For
    // example, "5f3a" becomes "5F3A".
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

int RunDosHeader(const std::vector<std::string>& words, TextOutput& out) {
    // Each editor is built over a pointer to the open image, and its page text is what gets
    // printed.
    return RunOnImage("dos-header", words, out, [](const ImageFile& file) { return EditorPageText(DosHeaderEditor(&file)); });
}

int RunFileHeader(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("file-header", words, out,
                      [](const ImageFile& file) { return EditorPageText(FileHeaderEditor(&file)); });
}

int RunOptionalHeader(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("optional-header", words, out,
                      [](const ImageFile& file) { return EditorPageText(OptionalHeaderEditor(&file)); });
}

int RunDataDirectories(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("data-directories", words, out,
                      [](const ImageFile& file) { return DataDirectoryEditorText(DataDirectoryEditor(&file)); });
}

// The debug directory is found through the section list the report of the file makes.
int RunDebugDirectory(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("debug-directory", words, out, [](const ImageFile& file) {
        // The debug directory editor needs the section list, so it is collected here inside the
        // lambda.
        SectionList sections;
        CollectSectionList(&file, sections);
        return DebugDirectoryEditorText(DebugDirectoryEditor(&file, sections));
    });
}

// timestamp HEX, or timestamp --date Y-M-D --time H:M:S.
int RunTimeStamp(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("timestamp", words, {{"--date", true}, {"--time", true}});
    if (!args) return kExitUsage;
    const std::string* date = args->Value("--date");
    const std::string* time = args->Value("--time");
    if (date != nullptr || time != nullptr) {
        // Either option chooses the calendar-to-stamp direction. That direction needs both options
        // and no HEX word.
        if (date == nullptr || time == nullptr || !args->positional.empty())
            return UsageError("'timestamp' takes either HEX or both --date Y-M-D and --time H:M:S");
        if (out.Options().json) {
            // ParseDateTimeText takes the time before the date, the reverse of the order the
            // options are named in.
            const CalendarTime calendar = ParseDateTimeText(*time, *date);
            const int32_t stamp = MakeTimeStamp(calendar.year, calendar.month, calendar.day, calendar.hour,
                                                calendar.minute, calendar.second);
            // The document is tied to no file and holds just the timestamp key.
            return WriteJsonDocument(out, nullptr, std::nullopt, [&](JsonWriter& w) {
                w.Key("timestamp");
                WriteTimeStampJson(w, stamp);
            });
        }
        // The text path hands the raw date and time strings to CalendarToStampText, which parses
        // them itself.
        out.Write(CalendarToStampText(*date, *time));
    } else {
        if (args->positional.size() != 1) return UsageError("'timestamp' takes one HEX time stamp");
        const std::string& stamp = args->positional[0];
        // The length is counted in UTF-8 characters, not bytes, and is checked before any case
        // change.
        if (Utf8Length(stamp) > kStampTextLimit)
            return UsageError("a time stamp holds at most 8 hexadecimal digits");
        if (out.Options().json) {
            return WriteJsonDocument(out, nullptr, std::nullopt, [&](JsonWriter& w) {
                w.Key("timestamp");
                // The stamp is upper-cased as in the text path, so both forms read the same
                // digits.
                WriteTimeStampJson(w, StampFromText(UpperCase(stamp)));
            });
        }
        out.Write(StampToCalendarText(UpperCase(stamp)));
    }
    // Only the text branches reach this point; the JSON branches have already returned.
    return out.Finish() ? 0 : kExitWriteError;
}

}  // namespace vantle::cli
