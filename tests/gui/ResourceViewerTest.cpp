/*
 * Tests the resource viewer dialog against a core-side reading of the same bytes. Each test builds
 * a PE image from the sample resources, plus an icon whose data is text and a 1 MiB raw-data
 * block, and opens it in the main window. It then opens the resources dialog through action 32793
 * and compares the tree, pages and exported files with what `ResourcesOf` computes from an
 * identical byte vector. Message boxes and save-file prompts are swapped for answerers: one
 * records each box's text in `boxes`, the other supplies a path and filter. `TearDown` puts both
 * back before the base class runs.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/report/StructureReport.h"
#include "core/resources/ResourceContent.h"
#include "core/resources/ResourceExport.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/VersionInfo.h"
#include "gui/app/CVantleView.h"
#include "gui/platform/FileDialogs.h"
#include "gui/platform/MessageBoxes.h"
#include "gui/viewers/CResourceDlg.h"
#include "gui/viewers/ResourceModels.h"
#include "GuiTestSupport.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"

namespace vantle::test {
namespace {

// Reads the whole file as raw bytes, so exported files can be compared byte for byte with the
// expected data.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The sample resources, and an icon whose data is no image.
std::vector<uint8_t> Sample() {
    std::vector<Resource> resources = SampleResources();
    // Leaf "RT_ICON" "#50" in the tests: listed as an icon but holding text, so the picture page
    // cannot decode it.
    resources.push_back({3, 50, 0x0409, "not an image at all"});
    // 1 << 20 = 1048576 bytes, which the hex page shows as 65536 lines of 16 bytes each.
    resources.push_back({10, 60, 0x0409, std::string(1 << 20, 'x')});
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x10, '\xC3'));
    AddResourceSection(pe, resources, 0x3000, 0x800);
    return pe.Bytes();
}

using Core = ResourcesOf;

class ResourceViewerTest : public MainWindowTest {
protected:
    void SetUp() override {
        image_ = std::make_unique<TempFile>(Sample(), "sample.exe");
        Start({"vantle", image_->Path()});
        // The resources dialog is only reachable once the action has run and `Settle` has let it
        // appear in its slot.
        frame->Action(32793)->trigger();
        Settle();
        dialog = qobject_cast<CResourceDlg*>(frame->Slot(DialogKind::Resources).dialog.data());
        ASSERT_NE(dialog, nullptr);
        // `Sample()` is called again rather than read from disk; it has no varying input, so it
        // yields the same bytes as the opened file.
        core = std::make_unique<Core>(Sample());
        // Each box's text is appended to `boxes` so tests can assert how many appeared and what
        // they said; the old answerer is kept for `TearDown`.
        previousBox_ = SetMessageBoxAnswerer([this](QWidget*, const QString& text) { boxes << text; });
    }
    // Restores the answerers before the base teardown so later tests get the normal prompts again.
    void TearDown() override {
        SetMessageBoxAnswerer(previousBox_);
        SetSaveFileAnswerer({});
        MainWindowTest::TearDown();
    }
    // Clicks the node's row in the tree.
    void Pick(uint32_t node) {
        QTreeView* view = Find<QTreeView>(dialog, "id1300");
        const QModelIndex index = dialog->Model()->IndexOf(node);
        // Scrolls first because `visualRect` of a row outside the viewport would give a point the
        // click misses.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
        Settle();
    }
    // Exports the picked leaf to `path`, the filter `filter` left selected (the first when empty).
    void Export(const std::string& path, const QString& filter = {}) {
        // Captures `path` and `filter` by value because the answerer outlives this call. It
        // records the suggested name and the offered filters for later checks. An empty `path`
        // stands for a cancelled prompt, as the last export test relies on.
        SetSaveFileAnswerer([=, this](QWidget*, const QString& suggested, const QStringList& filters, QString* chosen) {
            suggestedName = suggested;
            offeredFilters = filters;
            if (chosen) *chosen = filter.isEmpty() ? filters.value(0) : filter;
            return QString::fromStdString(path);
        });
        QTest::mouseClick(Find<QPushButton>(dialog, "id1307"), Qt::LeftButton);
        Settle();
    }
    QString Text() const { return Find<QPlainTextEdit>(dialog, "id1303")->toPlainText(); }
    QString Entry() const { return Find<QLabel>(dialog, "id1301")->text(); }

    std::unique_ptr<TempFile> image_;
    std::unique_ptr<Core> core;
    CResourceDlg* dialog = nullptr;
    QStringList boxes;
    QString suggestedName;
    QStringList offeredFilters;
    MessageBoxAnswerer previousBox_;
};

// The status counts 14 leaves across 11 type rows. Under RT_VERSION, name "#1" has two language
// leaves, the second being 0804. The first leaf under MYDATA's first name is the neutral 0000.
TEST_F(ResourceViewerTest, TreeOfTypesNamesAndLanguages) {
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[资源]数目：14"));
    ResourceTreeModel* model = dialog->Model();
    ASSERT_EQ(model->rowCount(), 11);
    QStringList types;
    for (int r = 0; r < model->rowCount(); ++r) types << model->index(r, 0).data().toString();
    EXPECT_EQ(types, QStringList({"MYDATA", "RT_VERSION 版本信息", "RT_MANIFEST 清单", "RT_ICON 图标", "RT_GROUP_ICON 图标组",
                                  "RT_CURSOR 光标", "RT_GROUP_CURSOR 光标组", "RT_BITMAP 位图", "RT_STRING 字符串表",
                                  "RT_DIALOG 对话框", "RT_RCDATA 原始数据"}));
    const QModelIndex version = model->index(1, 0);
    const QModelIndex name = model->index(0, 0, version);
    EXPECT_EQ(name.data().toString(), QStringLiteral("#1"));
    EXPECT_EQ(model->index(1, 0, name).data().toString(), QStringLiteral("0804 中文(简体)"));
    EXPECT_EQ(model->parent(model->index(1, 0, name)), name);
    EXPECT_EQ(model->index(0, 0, model->index(0, 0, model->index(0, 0))).data().toString(), QStringLiteral("0000 中性"));
    EXPECT_TRUE(Find<QTreeView>(dialog, "id1300")->isExpanded(version));
    // Nothing picked: nothing to export.
    EXPECT_FALSE(Find<QPushButton>(dialog, "id1307")->isEnabled());
}

TEST_F(ResourceViewerTest, EachKindOfContent) {
    const uint32_t version = core->Leaf("RT_VERSION", "#1", "0804");
    Pick(version);
    EXPECT_EQ(dialog->CurrentPage(), CResourceDlg::TextPage);
    // The label must equal the core's own field text for the same node and file.
    EXPECT_EQ(Entry(), QString::fromStdString(LeafFields(core->tree.nodes[version], core->file)));
    EXPECT_EQ(Text(), Shown(VersionInfoText(ParseVersionInfo(core->Data(version)))));
    EXPECT_TRUE(Text().startsWith(QStringLiteral("文件版本: 1.2.3.5\n")));
    EXPECT_TRUE(Find<QPushButton>(dialog, "id1307")->isEnabled());

    Pick(core->Leaf("RT_MANIFEST", "#1"));
    EXPECT_EQ(Text(), QString::fromUtf8(kSampleManifest));
    EXPECT_TRUE(Entry().endsWith(QStringLiteral("  编码: UTF-8")));
    // The fields and the encoding are shown whole in the window's own size: wrapped, not cut.
    auto* entry = Find<QLabel>(dialog, "id1301");
    // Sizes the window to its template size so the wrap check measures the space a user first
    // sees, not a size the test window happens to have.
    dialog->resize(dialog->TemplatePixelSize());
    Settle();
    const QRect room = entry->contentsRect();
    const QRect needed =
        entry->fontMetrics().boundingRect(room, entry->wordWrap() ? Qt::TextWordWrap : 0, entry->text());
    EXPECT_LE(needed.width(), room.width()) << needed.width();
    EXPECT_LE(needed.height(), room.height()) << needed.height();

    Pick(core->Leaf("RT_STRING", "#7"));
    // String block 7 holds IDs (7 − 1) × 16 = 96 to 111; empty strings still get a line, as 97 and
    // 99 show.
    EXPECT_TRUE(Text().startsWith(QStringLiteral("96: zero\n97: \n98: two\n99: \n")));

    struct Picture {
        const char* type;
        const char* name;
        QSize size;
    };
    // Icons, a cursor and a bitmap all land on the picture page, and the decoded size must match
    // each resource.
    for (const Picture& p : {Picture{"RT_ICON", "#1", {16, 16}}, Picture{"RT_ICON", "#2", {32, 32}},
                             Picture{"RT_CURSOR", "#7", {32, 32}}, Picture{"RT_BITMAP", "#103", {4, 3}}}) {
        SCOPED_TRACE(p.type);
        Pick(core->Leaf(p.type, p.name));
        EXPECT_EQ(dialog->CurrentPage(), CResourceDlg::PicturePage);
        EXPECT_EQ(dialog->Picture().size(), p.size);
    }

    Pick(core->Leaf("RT_GROUP_ICON", "#101"));
    EXPECT_EQ(dialog->CurrentPage(), CResourceDlg::GroupPage);
    auto* members = Find<QListWidget>(dialog, "id1305");
    ASSERT_EQ(members->count(), 2);
    // Each group member line shows its ID, its size, its bit depth and its data length in bytes.
    EXPECT_EQ(members->item(0)->text(), QStringLiteral("#1  16×16  32 位  1128 字节"));
    EXPECT_EQ(members->item(1)->text(), QStringLiteral("#2  32×32  32 位  4264 字节"));
    EXPECT_FALSE(members->item(1)->icon().isNull());
    Pick(core->Leaf("RT_GROUP_CURSOR", "#102"));
    ASSERT_EQ(members->count(), 1);
    EXPECT_EQ(members->item(0)->text(), QStringLiteral("#7  32×32  32 位  4268 字节"));
    EXPECT_FALSE(members->item(0)->icon().isNull());

    Pick(core->Leaf("RT_DIALOG", "ABOUTBOX"));
    EXPECT_EQ(dialog->CurrentPage(), CResourceDlg::HexPage);
    auto* dump = Find<QListView>(dialog, "id1306");
    // The dialog resource is 16 bytes, which fills exactly one dump line with its offset, hex pair
    // columns and printable text.
    ASSERT_EQ(dump->model()->rowCount(), 1);
    EXPECT_EQ(dump->model()->index(0, 0).data().toString(),
              QStringLiteral("00000000  01 00 FF FF 64 69 61 6C  6F 67 20 62 79 74 65 73  ....dialog bytes"));

    // A megabyte of data: 65536 lines, each made only when it comes into sight.
    Pick(core->Leaf("RT_RCDATA", "#60"));
    // Rows exist for all 65536 lines. Scrolling to the bottom asks for the last one, whose offset
    // is 65535 × 16 = 0xFFFF0.
    ASSERT_EQ(dump->model()->rowCount(), 65536);
    dump->scrollToBottom();
    Settle();
    EXPECT_EQ(dump->model()->index(65535, 0).data().toString().left(10), QStringLiteral("000FFFF0  "));

    // A type level node shows nothing.
    Pick(core->tree.AncestorAt(version, 0));
    EXPECT_EQ(dialog->CurrentPage(), CResourceDlg::EmptyPage);
    EXPECT_FALSE(Find<QPushButton>(dialog, "id1307")->isEnabled());
}

TEST_F(ResourceViewerTest, AnIconThatIsNoImageIsListedAndStillExported) {
    const uint32_t broken = core->Leaf("RT_ICON", "#50");
    Pick(broken);
    EXPECT_EQ(dialog->CurrentPage(), CResourceDlg::PicturePage);
    // The picture stays null and a label says the image cannot be shown, but the leaf is still
    // exportable as raw bytes.
    EXPECT_TRUE(dialog->Picture().isNull());
    EXPECT_EQ(Find<QLabel>(dialog, "id1304")->text(), QStringLiteral("(*无法显示图片)"));
    const std::string out = image_->Dir() + "/broken.bin";
    Export(out, QStringLiteral("原始数据 (*.bin)"));
    EXPECT_EQ(ReadFile(out), "not an image at all");
    EXPECT_TRUE(boxes.isEmpty());
}

// The exported group icon is a whole .ico file that Qt's reader opens, every member in it.
TEST_F(ResourceViewerTest, ExportedFilesOpenInQtsReaders) {
    struct Case {
        const char* type;
        const char* name;
        QString suggested;
        const char* format;
        std::vector<QSize> images;
    };
    // The suggested file name joins type, name and language with underscores and adds the
    // extension for the format.
    const std::vector<Case> cases = {
        {"RT_GROUP_ICON", "#101", "RT_GROUP_ICON_101_0409.ico", "ico", {{16, 16}, {32, 32}}},
        {"RT_GROUP_CURSOR", "#102", "RT_GROUP_CURSOR_102_0409.cur", "cur", {{32, 32}}},
        {"RT_ICON", "#2", "RT_ICON_2_0409.ico", "ico", {{32, 32}}},
        {"RT_BITMAP", "#103", "RT_BITMAP_103_0409.bmp", "bmp", {{4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const uint32_t leaf = core->Leaf(c.type, c.name);
        Pick(leaf);
        const std::string out = image_->Dir() + "/out." + c.format;
        Export(out);
        EXPECT_EQ(suggestedName, c.suggested);
        const std::string saved = ReadFile(out);
        const std::vector<uint8_t> expected = ExportBytes(core->tree, core->file, leaf, false);
        EXPECT_EQ(saved, std::string(expected.begin(), expected.end()));
        QImageReader reader(QString::fromStdString(out), c.format);
        // Single-image formats such as BMP may report an image count of 0, so that is treated as
        // one image.
        ASSERT_EQ(reader.imageCount() > 0 ? reader.imageCount() : 1, static_cast<int>(c.images.size()));
        for (const QSize& size : c.images) {
            QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
            EXPECT_EQ(image.size(), size);
            reader.jumpToNextImage();
        }
    }
    // The raw filter gives the group directory as the file holds it.
    const uint32_t group = core->Leaf("RT_GROUP_ICON", "#101");
    Pick(group);
    Export(image_->Dir() + "/group.bin", QStringLiteral("原始数据 (*.bin)"));
    // A group icon offers the ICO file first and raw data second; choosing raw writes the group
    // directory unchanged.
    EXPECT_EQ(offeredFilters, QStringList({"ICO 文件 (*.ico)", "原始数据 (*.bin)"}));
    const std::vector<uint8_t> raw = core->Data(group);
    EXPECT_EQ(ReadFile(image_->Dir() + "/group.bin"), std::string(raw.begin(), raw.end()));
    // A name from the file is only a suggestion of letters and digits.
    Pick(core->Leaf("MYDATA", "CONFIG"));
    Export(image_->Dir() + "/config.bin");
    // The name "CONFIG" from the file is used as given, with language 0000 from the neutral leaf.
    EXPECT_EQ(suggestedName, QStringLiteral("MYDATA_CONFIG_0000.bin"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ResourceViewerTest, ExportNeverOverTheInspectedFileAndReportsFailures) {
    // The image's bytes are kept so the test can show that a refused export left the file
    // untouched.
    const std::string original = ReadFile(image_->Path());
    Pick(core->Leaf("RT_GROUP_ICON", "#101"));
    Export(image_->Path());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("不能导出到正在查看的文件：\n") + QString::fromStdString(image_->Path()));
    EXPECT_EQ(ReadFile(image_->Path()), original);

    // A path under missing folders makes the write fail; the box gives the path and the system's
    // error text.
    const std::string nowhere = image_->Dir() + "/no/such/folder/icon.ico";
    Export(nowhere);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], QStringLiteral("导出失败：%1\nNo such file or directory").arg(QString::fromStdString(nowhere)));

    // Cancelled: nothing written, nothing said.
    Export("");
    EXPECT_EQ(boxes.size(), 2);
    // Only the image file remains in the folder: the refused, failed and cancelled exports wrote
    // nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(image_->Dir()), {}), 1);
}

TEST_F(ResourceViewerTest, RefreshAndAnotherFileReload) {
    Pick(core->Leaf("RT_MANIFEST", "#1"));
    // The refresh button reloads the tree, drops the picked leaf back to the empty page and
    // recounts the same 14 resources.
    QTest::mouseClick(Find<QPushButton>(dialog, "id3"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(dialog->CurrentPage(), CResourceDlg::EmptyPage);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[资源]数目：14"));

    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, "x");
    TempFile plain(pe.Bytes(), "plain.exe");
    // The file chooser is replaced so the menu's open command loads `plain` without a real dialog.
    frame->View()->SetFileChooser([&](QWidget*) { return QString::fromStdString(plain.Path()); });
    frame->View()->OpenFileFromMenu();
    Settle();
    // The same dialog object stays in its slot and is refilled from the new file, which has no
    // resource section, so it shows zero.
    EXPECT_EQ(frame->Slot(DialogKind::Resources).dialog, dialog);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[资源]数目：0"));
    EXPECT_EQ(dialog->Model()->rowCount(), 0);
}

}  // namespace
}  // namespace vantle::test
