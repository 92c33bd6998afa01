// Pictures of the resource viewer over a DLL with version information, an icon group of two
// icons and a manifest.

#include <QApplication>

#include <string>
#include <vector>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/screenshots/Shots.h"
#include "gui/viewers/CResourceDlg.h"
#include "gui/viewers/ResourceModels.h"
#include "core/resources/ResourceExport.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"

namespace vantle::shots {

namespace {

// A PE32 library with one .text section of sixteen 0xC3 bytes and the sample resources. The first
// resource is given a version block with eight string values.
std::vector<uint8_t> Library() {
    test::PeBuilder pe = test::PeBuilder::Pe32();
    pe.FileCharacteristics(0x2102);
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x10, '\xC3'));
    std::vector<test::Resource> resources = test::SampleResources();
    resources[0].data = test::VersionInfoData(
        2, 4, 1, 1207, "080404B0",
        {{"CompanyName", "Vantle Sample Co."}, {"FileDescription", "Sample library"}, {"FileVersion", "2.4.1.1207"},
         {"InternalName", "samplelib"}, {"LegalCopyright", "(C) Vantle Sample Co. All rights reserved."},
         {"OriginalFilename", "samplelib.dll"}, {"ProductName", "Vantle Sample"}, {"ProductVersion", "2.4"}},
        0x04B00804);
    test::AddResourceSection(pe, resources, 0x3000, 0x800);
    return pe.Bytes();
}

}  // namespace

bool SaveResourceShots(CMainFrame* frame, const QString& folder) {
    const std::string previous = Shell().CurrentFilePath;
    test::TempFile library(Library(), "samplelib.dll");
    frame->View()->ProcessCommandLine({"vantle", library.Path()});
    QApplication::processEvents();
    bool ok = true;
    frame->OpenToolWindow(DialogKind::Resources);
    // A missing window, or one of another class, counts as a failed set of pictures.
    if (auto* dialog = qobject_cast<CResourceDlg*>(frame->Slot(DialogKind::Resources).dialog.data())) {
        // The viewer is sized to its template first, so the pictures do not depend on any earlier
        // size.
        dialog->resize(dialog->TemplatePixelSize());
        const ImageFile file = *ImageFile::Open(library.Path());
        struct Shot {
            const char* type;
            const char* name;
            const char* picture;
        };
        for (const Shot& s : {Shot{"RT_VERSION", "#1", "viewer-resources-version"},
                              Shot{"RT_GROUP_ICON", "#101", "viewer-resources-icons"},
                              Shot{"RT_MANIFEST", "#1", "viewer-resources-manifest"}}) {
            // Each picture selects one leaf by its type and name. processEvents lets the viewer
            // show that leaf before the grab.
            dialog->SelectNode(FindLeaf(dialog->Model()->Tree(), file, s.type, s.name, ""));
            QApplication::processEvents();
            ok = Save(dialog, folder, QString::fromLatin1(s.picture)) && ok;
        }
        // The viewer is closed before the earlier file is reopened.
        dialog->close();
    } else {
        ok = false;
    }
    // With no earlier file, nothing is reopened and the library stays the open file.
    if (!previous.empty()) frame->View()->ProcessCommandLine({"vantle", previous});
    QApplication::processEvents();
    return ok;
}

}  // namespace vantle::shots
