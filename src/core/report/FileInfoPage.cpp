/*
 * Builds the text of the file information page. The body is either a hint or, in mode 3, the path
 * followed by one of three things: an open error, a not-PE notice or the file summary.
 * FileInfoPageText frames the body between the banner rules, and AppendFileInfo reports through an
 * optional pointer what it found.
 */
#include "core/report/FileInfoPage.h"

#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/report/FileSummary.h"

namespace vantle {

std::string AppendFileInfo(const std::string& path, const SectionList& sections, FileInfoOutcome* outcome) {
    // The outcome is written only when the caller passed a pointer, so a null outcome is allowed.
    auto found = [&](FileInfoOutcome what) {
        if (outcome) *outcome = what;
    };
    if (path.empty()) {
        found(FileInfoOutcome::NoPath);
        return "请选择有效的文件路径!";
    }
    std::string body = "文件路径：\"" + path + "\"\r\n\r\n";
    // A folder, or anything else that is not a regular file, cannot be opened.
    std::optional<ImageFile> file = ImageFile::Open(path);
    if (!file) {
        found(FileInfoOutcome::CannotOpen);
        body += "读取文件错误,无法打开该文件!";
    } else if (!IsPeFile(*file)) {
        found(FileInfoOutcome::NotPe);
        body += NotPeText(VANTLE_CONTACT_EMAIL);
    } else {
        found(FileInfoOutcome::Pe);
        // The sections are used to translate the entry point RVA into a file offset.
        body += FormatFileSummary(*file, path, sections);
    }
    return body;
}

std::string NotPeText(std::string_view contactAddress) {
    if (contactAddress.empty()) return "非PE文件!";
    return "非PE文件(如识别错误,欢迎提交BUG到邮箱：" + std::string(contactAddress) + "中)!";
}

std::string FileInfoPageText(FileInfoMode mode, const std::string& path, const SectionList& sections,
                             FileInfoOutcome* outcome) {
    // The hint modes never reach AppendFileInfo, so NoPath is preset here; mode 3 overwrites it.
    if (outcome) *outcome = FileInfoOutcome::NoPath;
    std::string text = kBanner;
    switch (mode) {
        case FileInfoMode::DropHint: text += "提示：请把要查看的文件拖拽到该窗口中!"; break;
        case FileInfoMode::FolderHint: text += "提示：请不要选择文件夹,谢谢!"; break;
        case FileInfoMode::OneFileHint: text += "提示：本程序每次只支持拖拽打开一个文件!"; break;
        case FileInfoMode::FileInfo: text += AppendFileInfo(path, sections, outcome); break;
    }
    text += "\r\n";
    // The closing rule has no line end, so the page text ends without one.
    text += kBannerNoEol;
    return text;
}

}  // namespace vantle
