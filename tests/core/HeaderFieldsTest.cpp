#include <gtest/gtest.h>

#include <string>

#include "core/image/TextFormat.h"
#include "core/report/HeaderFields.h"

namespace vantle {
namespace {

TEST(HeaderFieldsTest, FieldText) {
    EXPECT_EQ(FieldText(1, 0x0E), "0E");
    EXPECT_EQ(FieldText(2, 0x5A4D), "5A4D");
    EXPECT_EQ(FieldText(2, 0), "0000");
    EXPECT_EQ(FieldText(4, 0x80), "00000080");
    EXPECT_EQ(FieldText(4, 0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(FieldText(8, 0x140000000ull), "0000000140000000");
    EXPECT_EQ(FieldText(8, ~0ull), "FFFFFFFFFFFFFFFF");
}

// Each editor size label begins with the field's width in the layout it names.
TEST(HeaderFieldsTest, SizeLabelsMatchWidths) {
    auto sizeOf = [](unsigned width) { return width == 0 ? std::string("(0h)") : Format("(%02Xh)", width); };
    for (const DosHeaderField& f : kDosHeaderFields) EXPECT_TRUE(f.sizeLabel.starts_with(sizeOf(f.width))) << f.name;
    for (const FileHeaderField& f : kFileHeaderFields) EXPECT_TRUE(f.sizeLabel.starts_with(sizeOf(f.width))) << f.name;
    for (const OptionalHeaderField& f : kOptionalHeaderFields) {
        EXPECT_TRUE(f.sizeLabel32.starts_with(sizeOf(f.place32.width))) << f.name;
        EXPECT_TRUE(f.sizeLabel64.starts_with(sizeOf(f.place64.width))) << f.name;
        // A label that differs between the layouts has an id of its own to be rewritten by.
        if (f.sizeLabel32 != f.sizeLabel64) {
            EXPECT_NE(f.sizeLabelId, 0) << f.name;
        }
    }
}

}  // namespace
}  // namespace vantle
