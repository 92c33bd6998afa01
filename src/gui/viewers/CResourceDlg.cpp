/*
 * Browses the resource tree of the open image. A tree view sits on the left. On the right are the
 * picked leaf's fields above a stack of pages that shows the leaf as text, a picture, a list of
 * group members, a hex dump or nothing. LoadResources reads the tree into model_ and resets the
 * view, and moving the tree's current item calls ShowNode. ShowNode clears every page, rereads the
 * leaf's bytes from the file and picks a page by the kind of content. shown_ records the node last
 * shown, and ExportSelected saves it either in a converted file form or as raw bytes.
 */
#include "gui/viewers/CResourceDlg.h"

#include <QBuffer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/image/ImageReader.h"
#include "core/resources/ResourceContent.h"
#include "core/resources/ResourceExport.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/TextDecode.h"
#include "core/resources/VersionInfo.h"
#include "core/viewers/ViewerFile.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/FileDialogs.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/MessageBoxes.h"
#include "gui/viewers/ResourceModels.h"

namespace vantle {

namespace {

// Decodes an image from bytes in memory through a read-only buffer. format names the expected type
// ("ico", "cur", "bmp" or "png"). A failed decode gives a null QImage, which callers test with
// isNull.
QImage ReadImage(const std::vector<uint8_t>& bytes, const char* format) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

// A part of a suggested file name: letters, digits, '-', '_' and '.' of a label, nothing that
// could make it a path.
QString NamePart(const QString& label) {
    QString part;
    for (QChar c : label) {
        // The part is capped at 48 characters; for example, the label "My Icon/1" becomes
        // "My_Icon_1", space and slash each turning into '_'.
        if (part.size() >= 48) break;
        part += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('-') || c == QLatin1Char('.') ? c
                                                                                                              : QLatin1Char('_');
    }
    while (part.startsWith(QLatin1Char('.'))) part.remove(0, 1);
    // A label of only dots, such as "...", ends up empty and becomes "_", so every part has at
    // least one character.
    return part.isEmpty() ? QStringLiteral("_") : part;
}

}  // namespace

CResourceDlg::CResourceDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::Resources, kTemplateId, QStringLiteral("[ Resource Directory (资源) ]"),
                   {460, 280}),
      model_(new ResourceTreeModel(this)),
      dumpModel_(new HexDumpModel(this)),
      treeView_(new QTreeView(this)),
      entry_(new QLabel(this)),
      pages_(new QStackedWidget(this)),
      text_(new QPlainTextEdit(this)),
      pictureLabel_(new QLabel(this)),
      members_(new QListWidget(this)),
      dump_(new QListView(this)),
      export_(new QPushButton(QStringLiteral("导出(&E)..."), this)) {
    treeView_->setObjectName(QStringLiteral("id1300"));
    entry_->setObjectName(QStringLiteral("id1301"));
    pages_->setObjectName(QStringLiteral("id1302"));
    text_->setObjectName(QStringLiteral("id1303"));
    pictureLabel_->setObjectName(QStringLiteral("id1304"));
    members_->setObjectName(QStringLiteral("id1305"));
    dump_->setObjectName(QStringLiteral("id1306"));
    export_->setObjectName(QStringLiteral("id1307"));

    // The tree view and model_ share the model, so model_->NodeOf and IndexOf translate between
    // view indexes and tree nodes.
    treeView_->setModel(model_);
    treeView_->setHeaderHidden(true);
    treeView_->setUniformRowHeights(true);
    treeView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Plain text format keeps the file's field text from being read as markup.
    entry_->setTextFormat(Qt::PlainText);
    entry_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    entry_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The fields and a text's encoding run longer than a narrow pane: they wrap, never cut.
    entry_->setWordWrap(true);
    text_->setReadOnly(true);
    // No wrapping keeps each line of a text or table resource on one row, scrolled sideways
    // instead of broken.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(ReportFont());
    pictureLabel_->setAlignment(Qt::AlignCenter);
    members_->setViewMode(QListView::ListMode);
    members_->setIconSize(QSize(64, 64));
    dump_->setModel(dumpModel_);
    dump_->setUniformItemSizes(true);
    dump_->setFont(ReportFont());
    pages_->addWidget(text_);
    pages_->addWidget(pictureLabel_);
    pages_->addWidget(members_);
    pages_->addWidget(dump_);
    // The empty widget is the page for no leaf. The pages are added in the order the Page values
    // index them, because setCurrentIndex and CurrentPage use those values as stack indexes.
    pages_->addWidget(new QWidget(this));
    export_->setFixedSize(Units().Size(50, 14));
    export_->setAutoDefault(false);

    // currentChanged fires for mouse and keyboard moves alike, so the right side always follows
    // the current tree item.
    connect(treeView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ShowNode(model_->NodeOf(current)); });
    connect(export_, &QPushButton::clicked, this, &CResourceDlg::ExportSelected);
    connect(this, &ViewerDialog::RefreshClicked, this, &CResourceDlg::LoadResources);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(entry_);
    rightLayout->addWidget(pages_, 1);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(treeView_);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    // Non-collapsible panes keep both the tree and the content side visible however the splitter
    // is dragged.
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(5));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(splitter, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(200), 1);
    bottom->addStretch(0);
    bottom->addWidget(export_);
    bottom->addSpacing(Units().X(9));
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    LoadResources();
}

// The cast is valid only while the stack's order matches the Page values.
CResourceDlg::Page CResourceDlg::CurrentPage() const { return static_cast<Page>(pages_->currentIndex()); }

void CResourceDlg::LoadResources() {
    const ViewerFile file = ViewerFile::Open(Shell().CurrentFilePath);
    const ImageFile* image = file.Image();
    ResourceTree tree;
    // An unreadable or non-PE file leaves the tree empty, but the status and model are still
    // replaced, so the previous file's tree disappears.
    if (image != nullptr && IsPeFile(*image)) tree = ReadResourceTree(*image, Shell().Sections);
    ShowStatus(ResourceStatus(tree));
    model_->SetTree(std::move(tree), image);
    shown_ = ResourceTree::kNoNode;
    // With no node shown, the content side is cleared and export is disabled until a leaf is
    // picked.
    ShowNode(ResourceTree::kNoNode);
    // The types open, so the names are in sight at once.
    for (int row = 0; row < model_->rowCount(); ++row) treeView_->expand(model_->index(row, 0));
}

void CResourceDlg::SelectNode(uint32_t node) {
    // Making the index current emits currentChanged when it differs from the current one, and that
    // signal runs ShowNode, so no direct call is needed.
    const QModelIndex index = model_->IndexOf(node);
    treeView_->scrollTo(index);
    treeView_->setCurrentIndex(index);
}

void CResourceDlg::ShowNode(uint32_t node) {
    // Every page is cleared before one is chosen, so a page not picked below never keeps the
    // previous leaf's content.
    shown_ = node;
    picture_ = QImage();
    pictureLabel_->clear();
    members_->clear();
    dumpModel_->SetBytes(nullptr);
    text_->clear();
    const ResourceTree& tree = model_->Tree();
    // Only leaves carry data; no node or a directory node disables export and shows the empty
    // page.
    const bool leaf = node != ResourceTree::kNoNode && tree.nodes[node].IsLeaf();
    export_->setEnabled(leaf);
    if (!leaf) {
        entry_->clear();
        pages_->setCurrentIndex(EmptyPage);
        return;
    }
    // The file is reopened for each leaf, so the bytes come from the file as it is now.
    const ViewerFile file = ViewerFile::Open(Shell().CurrentFilePath);
    if (file.Image() == nullptr) {
        entry_->setText(QStringLiteral("(*读文件失败)"));
        pages_->setCurrentIndex(EmptyPage);
        return;
    }
    const ImageFile& image = *file.Image();
    const ResourceNode& n = tree.nodes[node];
    entry_->setText(QString::fromStdString(LeafFields(n, image)));
    // The bytes are held by shared_ptr because the hex dump model keeps them after this method
    // returns.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadLeafData(n, image));
    // type is the id of the top-level ancestor, or kNoNode when that ancestor is missing or named,
    // so a named type never matches kRtIcon, kRtCursor or kRtBitmap.
    const uint32_t type = [&] {
        const uint32_t t = tree.AncestorAt(node, 0);
        return t == ResourceTree::kNoNode || tree.nodes[t].Has(ResourceNode::kNamed) ? ResourceTree::kNoNode
                                                                                     : tree.nodes[t].id;
    }();
    switch (KindOfLeaf(tree, node, *bytes)) {
        case ContentKind::VersionInfo: {
            // Only the first kVersionInfoLimit bytes are parsed; a larger block is cut off at that
            // size.
            const std::span<const uint8_t> head(bytes->data(), std::min(bytes->size(), kVersionInfoLimit));
            text_->setPlainText(QString::fromStdString(VersionInfoText(ParseVersionInfo(head))));
            pages_->setCurrentIndex(TextPage);
            break;
        }
        case ContentKind::Text: {
            const DecodedText decoded = DecodeDocument(*bytes);
            // The encoding is appended to the fields line, which wraps in a narrow pane.
            entry_->setText(entry_->text() + QStringLiteral("  编码: ") + QString::fromUtf8(EncodingName(decoded.encoding)));
            text_->setPlainText(QString::fromStdString(decoded.text));
            pages_->setCurrentIndex(TextPage);
            break;
        }
        case ContentKind::StringTable: {
            // The ancestor at level 1 goes to StringTableText; with no such ancestor, a
            // default-constructed node is passed instead.
            const uint32_t name = tree.AncestorAt(node, 1);
            ResourceNode block;
            if (name != ResourceTree::kNoNode) block = tree.nodes[name];
            text_->setPlainText(QString::fromStdString(StringTableText(*bytes, block)));
            pages_->setCurrentIndex(TextPage);
            break;
        }
        case ContentKind::Picture: {
            // Icon and cursor leaves are wrapped by SingleImageFile and bitmaps by BitmapFile
            // before decoding; any other picture type is tried as PNG as it stands.
            if (type == kRtIcon || type == kRtCursor) ShowPicture(SingleImageFile(*bytes, type == kRtCursor), type == kRtCursor ? "cur" : "ico");
            else if (type == kRtBitmap) ShowPicture(BitmapFile(*bytes), "bmp");
            else ShowPicture(*bytes, "png");
            pages_->setCurrentIndex(PicturePage);
            break;
        }
        case ContentKind::IconGroup: {
            // Each member's image is read from its own leaf; a member whose leaf is kNoNode is
            // listed with its text only.
            const ResourceGroup group = ReadGroup(tree, node, *bytes);
            for (const GroupMember& m : group.members) {
                QString text = QString::fromStdString(MemberText(m, group.cursor));
                QImage memberImage;
                if (m.leaf != ResourceTree::kNoNode) {
                    memberImage = ReadImage(SingleImageFile(ReadLeafData(tree.nodes[m.leaf], image), group.cursor),
                                            group.cursor ? "cur" : "ico");
                    // A member whose image fails to decode keeps its row, with a note added to its
                    // text.
                    if (memberImage.isNull()) text += QStringLiteral("  (*无法显示图片)");
                }
                auto* item = new QListWidgetItem(text, members_);
                if (!memberImage.isNull()) item->setIcon(QIcon(QPixmap::fromImage(memberImage)));
            }
            // A clipped group gets one extra row saying its count went past the data.
            if (group.clipped) new QListWidgetItem(QStringLiteral("(*数目超出数据)"), members_);
            pages_->setCurrentIndex(GroupPage);
            break;
        }
        case ContentKind::HexDump:
            // The model holds the shared bytes, so they live as long as the dump page shows them.
            dumpModel_->SetBytes(bytes);
            pages_->setCurrentIndex(HexPage);
            break;
    }
}

// picture_ keeps the decoded image; a null result shows a note in place of a blank label.
void CResourceDlg::ShowPicture(const std::vector<uint8_t>& imageFile, const char* format) {
    picture_ = ReadImage(imageFile, format);
    if (picture_.isNull()) pictureLabel_->setText(QStringLiteral("(*无法显示图片)"));
    else pictureLabel_->setPixmap(QPixmap::fromImage(picture_));
}

void CResourceDlg::ExportSelected() {
    // The method works on shown_, the node ShowNode last displayed, and does nothing when that
    // node is not a leaf.
    const uint32_t node = shown_;
    const ResourceTree& tree = model_->Tree();
    if (node == ResourceTree::kNoNode || !tree.nodes[node].IsLeaf()) return;
    std::vector<uint8_t> head;
    {
        const ViewerFile file = ViewerFile::Open(Shell().CurrentFilePath);
        if (file.Image() == nullptr) return;
        // Only the first 16 bytes are read here, which is enough for ExportFormOf to choose the
        // extension and kind before a path is asked for.
        head = ReadLeafData(tree.nodes[node], *file.Image(), 16);
    }
    const ExportForm form = ExportFormOf(tree, node, head);
    // "RT_GROUP_ICON_101_0409.ico": the type, name and language of the leaf.
    QStringList parts;
    // Levels 0 to 2 give the type, name and language parts. A named node uses its label made
    // file-safe, and a language id prints as four uppercase hex digits, so 0x804 becomes "0804".
    // Other ids print in decimal.
    for (uint8_t level = 0; level < 3; ++level) {
        const uint32_t at = tree.AncestorAt(node, level);
        if (at == ResourceTree::kNoNode) continue;
        const ResourceNode& n = tree.nodes[at];
        if (n.Has(ResourceNode::kNamed)) parts << NamePart(model_->Label(at));
        else if (level == 0 && StandardTypeName(n.id) != nullptr) parts << QString::fromLatin1(StandardTypeName(n.id));
        else if (level == 2) parts << QStringLiteral("%1").arg(n.id, 4, 16, QLatin1Char('0')).toUpper();
        else parts << QString::number(n.id);
    }
    const QString extension = QString::fromLatin1(form.extension);
    const QString suggested = parts.join(QLatin1Char('_')) + QLatin1Char('.') + extension;
    const QString rawFilter = QStringLiteral("原始数据 (*.bin)");
    QStringList filters;
    // A converted form offers its own file type and raw data; a raw form offers its extension and
    // all files.
    if (form.kind != ExportForm::Raw) filters << QStringLiteral("%1 文件 (*.%2)").arg(extension.toUpper(), extension) << rawFilter;
    else filters << QStringLiteral("%1 文件 (*.%2)").arg(extension.toUpper(), extension) << QStringLiteral("所有文件 (*)");
    QString chosenFilter;
    const QString path = ChooseFileToSave(this, suggested, filters, &chosenFilter);
    if (path.isEmpty()) return;
    // The data is written raw when the form has no conversion or the user picked the raw filter.
    const bool raw = form.kind == ExportForm::Raw || chosenFilter == rawFilter;
    std::vector<uint8_t> bytes;
    {
        // The file is reopened after the save dialog, so the exported bytes match the file as it
        // is at save time.
        const ViewerFile file = ViewerFile::Open(Shell().CurrentFilePath);
        if (file.Image() == nullptr) {
            ShowMessageBox(this, QStringLiteral("导出失败：读文件失败"));
            return;
        }
        bytes = ExportBytes(tree, *file.Image(), node, raw);
    }
    // The viewed file's path is passed along, and the InspectedFile status reports an attempt to
    // write over it. Success shows no message.
    const SaveResult saved = SaveToNewFile(path.toStdString(), bytes, Shell().CurrentFilePath);
    if (saved.status == SaveResult::InspectedFile)
        ShowMessageBox(this, QStringLiteral("不能导出到正在查看的文件：\n%1").arg(path));
    else if (saved.status == SaveResult::Failed)
        ShowMessageBox(this, QStringLiteral("导出失败：%1\n%2").arg(path, QString::fromStdString(saved.reason)));
}

ToolWindowFactory ResourceWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CResourceDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback rereads the tree of an open window; other dialog types are
                // ignored.
                if (auto* viewer = qobject_cast<CResourceDlg*>(dialog)) viewer->LoadResources();
            }};
}

}  // namespace vantle
