/*
 * Drives the signature and fingerprint viewers through the main window and checks what they show
 * against rows built straight from the core readers. The fixture writes a small program and a
 * signed copy into the signing kit's directory, then starts the window on the unsigned one. Each
 * test opens a viewer by triggering its menu action, then switches files through the menu open
 * path, whose chooser is replaced so no dialog appears. List contents are compared as clipboard
 * text from CopyTable, the same text a user would copy.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <fstream>
#include <iterator>

#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "core/signature/FingerprintRows.h"
#include "core/signature/SignatureRows.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/Clipboard.h"
#include "gui/platform/ReportList.h"
#include "gui/viewers/CFingerprintDlg.h"
#include "gui/viewers/CSignatureDlg.h"
#include "GuiTestSupport.h"
#include "support/FingerprintImage.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/SigningKit.h"

namespace vantle::test {
namespace {

// Dialog kinds used both to find the menu action through CommandOf and to read the frame's slot
// for the opened window.
constexpr DialogKind kSignature{32794};
constexpr DialogKind kFingerprint{32795};

// A PE32 with a Rich header, a .text section of 0x200 NOP bytes and an import section naming
// ExitProcess from KERNEL32.dll. That gives the two sections the fingerprint window counts.
std::vector<uint8_t> Program() {
    PeBuilder pe = PeBuilder::Pe32(0x100);
    AddRichHeader(pe, {{0x0105, 30729, 4}, {0x0102, 30729, 1}});
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x200, '\x90'));
    AddImportSection(pe, {{"KERNEL32.dll", {{"ExitProcess", 1}}}}, 0x2000, 0x600);
    return pe.Bytes();
}

// Every row of a list, as "复制整个表" copies it.
QString TableOf(const std::vector<LabeledValue>& rows) { return Shown(LabelValueRows(rows).TableText()); }

// Goes through the system clipboard, so it replaces whatever the clipboard held before.
QString ListText(ReportList* list) {
    list->CopyTable();
    return Shown(QGuiApplication::clipboard()->text().toStdString());
}

class SignatureWindowsTest : public MainWindowTest {
protected:
    // Every test starts with the unsigned program open. A failed sign stops SetUp through ASSERT,
    // so no test runs without the signed copy.
    void SetUp() override {
        kit_ = std::make_unique<SigningKit>();
        ASSERT_TRUE(kit_->Ready()) << kit_->Error();
        program_ = kit_->Dir() + "/program.exe";
        std::ofstream(program_, std::ios::binary)
            .write(reinterpret_cast<const char*>(Program().data()), static_cast<std::streamsize>(Program().size()));
        signed_ = kit_->Dir() + "/signed.exe";
        ASSERT_TRUE(kit_->Sign(program_, signed_, "sha256")) << kit_->Error();
        Start({"vantle", program_});
    }

    // A missing or disabled action is reported but does not stop the test. The qobject_cast yields
    // null when the slot holds no dialog of that type, which callers catch with ASSERT_NE.
    template <class Dialog>
    Dialog* Open(DialogKind kind) {
        QAction* action = frame->Action(CommandOf(kind));
        EXPECT_TRUE(action != nullptr && action->isEnabled());
        if (action != nullptr) action->trigger();
        Settle();
        return qobject_cast<Dialog*>(frame->Slot(kind).dialog.data());
    }

    // The chooser lambda returns the path at once, so the menu's open path runs without a file
    // dialog.
    void OpenFile(const std::string& path) {
        frame->View()->SetFileChooser([path](QWidget*) { return QString::fromStdString(path); });
        frame->View()->OpenFileFromMenu();
        Settle();
    }

    // Expected rows are built from the file by the core code alone, independent of the dialog that
    // is being checked.
    static std::vector<LabeledValue> SignatureRowsOf(const std::string& path) {
        ImageFile file = *ImageFile::Open(path);
        SectionList sections;
        CollectSectionList(&file, sections);
        return SignatureRows(ReadSignatures(file, sections));
    }

    std::unique_ptr<SigningKit> kit_;
    std::string program_;
    std::string signed_;
};

TEST_F(SignatureWindowsTest, SignatureViewerFromTheMenuAndTheDataDirectoryEditor) {
    auto* dialog = Open<CSignatureDlg>(kSignature);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("dlg154"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[ Security Directory (数字签名) ]"));
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("未签名"));
    EXPECT_EQ(ListText(Find<ReportList>(dialog, "id1400")), QStringLiteral("证书表  无\n签名  未签名\n"));
    EXPECT_EQ(dialog->ChainTree()->model()->rowCount(), 0);

    // The signed file: the window reloads with it.
    OpenFile(signed_);
    // The same pointer shows that the open viewer is reloaded in place, not replaced by a new
    // window.
    EXPECT_EQ(frame->Slot(kSignature).dialog, dialog);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[数字签名]数目：1"));
    ReportList* list = Find<ReportList>(dialog, "id1400");
    EXPECT_EQ(ListText(list), TableOf(SignatureRowsOf(signed_)));
    EXPECT_TRUE(ListText(list).contains(QStringLiteral("签名 1 文件摘要  文件摘要：匹配\n")));
    // The chain: the signature, under it the chain as far as it was built; the signature carries
    // the signer's certificate only and the test root is not among the system's, so the signer
    // stands alone, with the verdict saying why.
    QAbstractItemModel* chain = dialog->ChainTree()->model();
    ASSERT_EQ(chain->rowCount(), 1);
    const QModelIndex top = chain->index(0, 0);
    EXPECT_EQ(top.data().toString(), QStringLiteral("签名 1 (SHA256)：根证书不在信任列表中"));
    ASSERT_EQ(chain->rowCount(top), 1);
    const QModelIndex signer = chain->index(0, 0, top);
    EXPECT_TRUE(signer.data().toString().startsWith(QStringLiteral("C=CN, O=Vantle Tests, CN=Vantle Test Signer  (有效期 ")));
    EXPECT_EQ(chain->rowCount(signer), 0);
    EXPECT_TRUE(dialog->ChainTree()->isExpanded(top));

    // A row copies like the lists' rows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(3, 1)).center());
    Settle();
    list->CopyRow();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(list->Rows().RowText(3)));

    // The data directory editor's "…" on the security row opens (here: brings back) the viewer.
    dialog->close();
    Settle();
    frame->OpenToolWindow(DialogKind::DataDirectory);
    Settle();
    QDialog* editor = frame->Slot(DialogKind::DataDirectory).dialog;
    ASSERT_NE(editor, nullptr);
    auto* button = Find<QPushButton>(editor, "id1105");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(frame->Slot(kSignature).open);
}

TEST_F(SignatureWindowsTest, TamperedFileShowsTheMismatch) {
    // Flipping the low bit of the byte at 0x450 changes content the file digest covers, since the
    // viewer must report the mismatch.
    std::ifstream in(signed_, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes[0x450] ^= 0x01;
    const std::string tampered = kit_->Dir() + "/tampered.exe";
    std::ofstream(tampered, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    OpenFile(tampered);
    auto* dialog = Open<CSignatureDlg>(kSignature);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ListText(Find<ReportList>(dialog, "id1400"))
                    .contains(QStringLiteral("签名 1 文件摘要  文件摘要：不匹配 (文件已被修改)\n")));
}

TEST_F(SignatureWindowsTest, ChainTreeHangsEachCertificateUnderItsIssuer) {
    // The signature carries the root beside the signer: the tree shows root, then signer under it.
    const std::string carried = kit_->Dir() + "/carried.exe";
    // Unlike the file from SetUp, this signature carries the root, so the tree gains a level and
    // the root appears between the verdict row and the signer.
    ASSERT_TRUE(kit_->Sign(program_, carried, "sha256", false, SigningKit::Stamp::None, true)) << kit_->Error();
    OpenFile(carried);
    auto* dialog = Open<CSignatureDlg>(kSignature);
    ASSERT_NE(dialog, nullptr);
    QAbstractItemModel* chain = dialog->ChainTree()->model();
    ASSERT_EQ(chain->rowCount(), 1);
    const QModelIndex top = chain->index(0, 0);
    EXPECT_EQ(top.data().toString(), QStringLiteral("签名 1 (SHA256)：根证书不在信任列表中"));
    ASSERT_EQ(chain->rowCount(top), 1);
    const QModelIndex root = chain->index(0, 0, top);
    EXPECT_TRUE(root.data().toString().startsWith(QStringLiteral("CN=Vantle Test Root  (有效期 ")));
    ASSERT_EQ(chain->rowCount(root), 1);
    const QModelIndex signer = chain->index(0, 0, root);
    EXPECT_TRUE(signer.data().toString().startsWith(QStringLiteral("C=CN, O=Vantle Tests, CN=Vantle Test Signer  (")));
    EXPECT_EQ(chain->rowCount(signer), 0);
    EXPECT_TRUE(dialog->ChainTree()->isExpanded(root));
}

// The fingerprint window follows the current file and rereads it on refresh. Each state is
// compared with rows computed from the same path.
TEST_F(SignatureWindowsTest, FingerprintWindowRowsAndReload) {
    auto* dialog = Open<CFingerprintDlg>(kFingerprint);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("dlg155"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[ 文件指纹 (哈希) ]"));
    ReportList* list = Find<ReportList>(dialog, "id1410");
    auto expected = [](const std::string& path) {
        ImageFile file = *ImageFile::Open(path);
        SectionList sections;
        CollectSectionList(&file, sections);
        return TableOf(FingerprintRows(MakeFingerprint(file, sections)));
    };
    EXPECT_EQ(ListText(list), expected(program_));
    // Two sections: .text and the import section that Program adds.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[文件指纹]区段数目：2"));
    EXPECT_TRUE(ListText(list).contains(QStringLiteral("Rich 校验和  Rich 校验和：正确\n")));
    // Another file: the open window shows its fingerprint.
    OpenFile(signed_);
    EXPECT_EQ(ListText(list), expected(signed_));
    EXPECT_TRUE(ListText(list).contains(QStringLiteral("附加数据 SHA-256  ")));
    // Refresh reads the file again.
    QTest::mouseClick(Find<QPushButton>(dialog, "id3"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(ListText(list), expected(signed_));
}

// A file large enough to be read in several blocks, hashed on two threads while the window waits.
TEST_F(SignatureWindowsTest, FingerprintOfAFileReadInSeveralBlocks) {
    const std::string large = kit_->Dir() + "/large.exe";
    ASSERT_TRUE(WriteHashImage(large, 6 << 20));
    OpenFile(large);
    auto* dialog = Open<CFingerprintDlg>(kFingerprint);
    ASSERT_NE(dialog, nullptr);
    ImageFile file = *ImageFile::Open(large);
    SectionList sections;
    CollectSectionList(&file, sections);
    EXPECT_EQ(ListText(Find<ReportList>(dialog, "id1410")), TableOf(FingerprintRows(MakeFingerprint(file, sections))));
}

}  // namespace
}  // namespace vantle::test
