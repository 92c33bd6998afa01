/*
 * Checks that CollectSectionList leaves a SectionList in the same state BuildStructureReport
 * leaves it for the same file: the section table end, its validity flag and each raw section
 * header. Cases() supplies ordered and out-of-order section tables, a table cut short, no
 * sections, a declared count of 65535 with no headers present, and bytes that are not a PE image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    PeBuilder ordered = PeBuilder::Pe32();
    ordered.AddSection({".text", 0x100, 0x1000, 0x200, 0x400, 0x60000020});
    ordered.AddSection({".data", 0x100, 0x2000, 0x200, 0x600, 0xC0000040});
    cases.push_back({"ordered PE32", ordered.Bytes()});
    // Cutting 50 bytes into the table keeps the first 40-byte header whole and leaves the second
    // partial.
    cases.push_back({"ordered PE32 cut inside the table", ordered.Truncated(ordered.SectionTableOffset() + 50)});

    PeBuilder disordered = PeBuilder::Pe64();
    disordered.AddSection({"a", 0x100, 0x3000, 0, 0, 0});
    disordered.AddSection({"b", 0x100, 0x3000, 0, 0, 0});  // same address: out of order
    disordered.AddSection({"c", 0x100, 0x4000, 0, 0, 0});
    cases.push_back({"out of order PE32+", disordered.Bytes()});

    PeBuilder none = PeBuilder::Pe32();
    cases.push_back({"no sections", none.Bytes()});

    PeBuilder huge = PeBuilder::Pe32();
    huge.NumberOfSections(0xFFFF);
    cases.push_back({"65535 sections declared, none held", huge.Bytes()});

    cases.push_back({"not a PE image", std::vector<uint8_t>{'M', 'Z', 0, 0}});
    return cases;
}

// The tools that need only the section list get exactly what the report leaves behind.
TEST(CollectSectionListTest, LeavesTheListAsTheReportDoes) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ImageFile file = ImageFile::FromBytes(c.bytes);
        SectionList fromReport;
        // Both lists start from the same stale end and validity, so the comparison also covers how
        // each call treats state left by an earlier file.
        fromReport.SetSectionTableEnd(0x1234);  // what an earlier file left
        fromReport.SetSectionTableValid(false);
        BuildStructureReport(&file, fromReport);

        SectionList collected;
        collected.SetSectionTableEnd(0x1234);
        collected.SetSectionTableValid(false);
        CollectSectionList(&file, collected);

        EXPECT_EQ(collected.GetSectionTableEnd(), fromReport.GetSectionTableEnd());
        EXPECT_EQ(collected.SectionTableValid(), fromReport.SectionTableValid());
        ASSERT_EQ(collected.GetSectionCount(), fromReport.GetSectionCount());
        for (size_t i = 0; i < collected.GetSectionCount(); ++i)
            EXPECT_EQ(std::memcmp(collected.Records()[i].bytes, fromReport.Records()[i].bytes, kSectionHeaderSize), 0);
    }
}

}  // namespace
}  // namespace vantle
