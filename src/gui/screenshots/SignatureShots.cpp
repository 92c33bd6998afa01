// Pictures of the signature viewer over a signed program and over the same program changed after
// signing, and of the fingerprint window. The program is signed here with a test certificate
// made at run time (see tests/support/SigningKit.h), trusted through no CA: the verdict shows why.

#include <QApplication>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/screenshots/Shots.h"
#include "gui/viewers/CFingerprintDlg.h"
#include "gui/viewers/CSignatureDlg.h"
#include "support/FingerprintImage.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/SigningKit.h"

namespace vantle::shots {

namespace {

// A 32-bit program with a Rich header, a code section, imports from KERNEL32 by name and from
// WS2_32 through entries with empty names, and a data section, padded by Resize; it is the file
// signed below.
std::vector<uint8_t> Program() {
    test::PeBuilder pe = test::PeBuilder::Pe32(0x100);
    pe.TimeDateStamp(0x5F3A1C2B).EntryPoint(0x1010);
    test::AddRichHeader(pe, {{0x0105, 30729, 41}, {0x0104, 30729, 12}, {0x0103, 30729, 3}, {0x0001, 0, 87},
                             {0x0102, 30729, 1}});
    std::string code(0x0E00, '\0');
    // Fills the code with varying bytes rather than one repeated value: i = 0 gives 0x00, i = 1
    // gives 131 (0x83), and i = 7 gives 917 + 1 = 918, which masks to 0x96.
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    pe.AddSection({".text", 0x0E00, 0x1000, 0x0E00, 0x400, 0x60000020}, code);
    test::AddImportSection(pe,
                           {{"KERNEL32.dll", {{"GetModuleHandleA", 0x0177}, {"ExitProcess", 0x0120}}},
                            {"WS2_32.dll", {{"", 0, 115}, {"", 0, 3}}}},
                           0x2000, 0x1200);
    pe.AddSection({".data", 0x0200, 0x3000, 0x0200, 0x1400, 0xC0000040}, std::string(0x80, 'x'));
    pe.Resize(0x1600);
    return pe.Bytes();
}

template <class Dialog>
Dialog* OpenWindow(CMainFrame* frame, DialogKind kind) {
    frame->OpenToolWindow(kind);
    // qobject_cast gives null when the slot holds no window or a window of another type; the
    // caller then skips that picture and leaves ok as it was.
    auto* dialog = qobject_cast<Dialog*>(frame->Slot(kind).dialog.data());
    if (dialog != nullptr) dialog->resize(dialog->TemplatePixelSize());
    // Lets the resize and the first paint happen before the picture is grabbed.
    QApplication::processEvents();
    return dialog;
}

void Open(CMainFrame* frame, const std::string& path) {
    // The path goes in as the argument after a program name, as a command line would give it.
    frame->View()->ProcessCommandLine({"vantle", path});
    QApplication::processEvents();
}

}  // namespace

bool SaveSignatureShots(CMainFrame* frame, const QString& folder) {
    // Kept so that the file open before these pictures can be opened again at the end.
    const std::string previous = Shell().CurrentFilePath;
    test::SigningKit kit;
    if (!kit.Ready()) return false;
    const std::string program = kit.Dir() + "/program.exe";
    const std::string signedProgram = kit.Dir() + "/signed.exe";
    const std::string tampered = kit.Dir() + "/tampered.exe";
    const std::vector<uint8_t> bytes = Program();
    // The unnamed stream is flushed and closed at the end of this statement, so the whole program
    // is on disk before Sign reads it.
    std::ofstream(program, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Time-stamped, with the root carried in the signature so that the chain shows both levels.
    if (!kit.Sign(program, signedProgram, "sha256", false, test::SigningKit::Stamp::Rfc3161, true)) return false;
    {
        std::ifstream in(signedProgram, std::ios::binary);
        std::vector<char> changed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Flips one bit of the byte at offset 0x480 and copies everything else unchanged, so the
        // file keeps its length and its signature but no longer holds the bytes that were signed;
        // the signed file must be longer than 0x480 bytes.
        changed[0x480] ^= 0x20;
        std::ofstream(tampered, std::ios::binary).write(changed.data(), static_cast<std::streamsize>(changed.size()));
    }
    bool ok = true;
    Open(frame, signedProgram);
    if (auto* signature = OpenWindow<CSignatureDlg>(frame, DialogKind{CSignatureDlg::kCommand})) {
        // Save is placed before && so it runs even after an earlier failure, while ok stays false
        // once any save has failed.
        ok = Save(signature, folder, QStringLiteral("signature-signed")) && ok;
        signature->close();
    }
    if (auto* fingerprint = OpenWindow<CFingerprintDlg>(frame, DialogKind{CFingerprintDlg::kCommand})) {
        ok = Save(fingerprint, folder, QStringLiteral("fingerprint")) && ok;
        fingerprint->close();
    }
    Open(frame, tampered);
    if (auto* signature = OpenWindow<CSignatureDlg>(frame, DialogKind{CSignatureDlg::kCommand})) {
        ok = Save(signature, folder, QStringLiteral("signature-tampered")) && ok;
        signature->close();
    }
    // The previous file is reopened only when one was open.
    if (!previous.empty()) Open(frame, previous);
    QApplication::processEvents();
    return ok;
}

}  // namespace vantle::shots
