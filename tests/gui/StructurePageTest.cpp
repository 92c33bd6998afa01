/*
 * Tests the structure page's search over a report: hit positions, selection, red colouring, the
 * "查找" counter in the main frame, stepping and cancelling. The fixture loads a short report
 * containing "section" in several cases. Its Search helper does what the find thread does: it sets
 * SearchRunning, calls FindAndHighlight, clears the flag, then settles so posted UI updates land.
 * A search with SearchRunning false counts as stopped and undoes its work. Positions count one per
 * character, and a "\r\n" counts as one.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>

#include <thread>

#include "core/tools/HitSearch.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/TextView.h"
#include "GuiTestSupport.h"

namespace vantle::test {
namespace {

// Colours that TextColorAt must report for hit characters and for all other characters.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// A text shaped like the report: line ends, Chinese, the word in several cases.
const std::string kReport =
    "区段\r\n"
    "ab Section\r\n"
    "\r\n"
    "中SECTION 节区 section\r\n"
    "no match here\r\n"
    "IMAGE_SECTION_HEADER";

class StructurePageTest : public MainWindowTest {
protected:
    void SetUp() override {
        Start();
        page = Shell().TheStructurePage;
        view = page->TextControl();
        frame->View()->ShowStructurePage();
        page->SetReportText(kReport);
    }

    // One search as the find thread runs it, then whatever it posted.
    void Search(const QString& pattern, bool forward) {
        // FindAndHighlight treats a false flag as a request to stop, so the flag has to be raised
        // around the call.
        page->SearchRunning = true;
        page->FindAndHighlight(pattern, forward);
        page->SearchRunning = false;
        Settle();
    }

    QString Selected() const { return view->SelectedText(); }

    StructurePage* page = nullptr;
    TextView* view = nullptr;
};

TEST_F(StructurePageTest, HitsAfterLineEndsAndChineseCharacters) {
    Search(QStringLiteral("section"), true);
    // 区 段, a line end, a b blank: "Section" starts at 6. Two line ends later 中 stands at 15 and
    // "SECTION" at 16; "IMAGE_" starts the last line at 49.
    const std::vector<Hit> expected = {{6, 13}, {16, 23}, {27, 34}, {55, 62}};
    ASSERT_EQ(page->HitCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(page->GetHit(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(FindAllHits(kReport, "section"), expected);
    // The view selects what the positions name.
    EXPECT_EQ(view->SelectionStart(), 6);
    EXPECT_EQ(view->SelectionEnd(), 13);
    EXPECT_EQ(Selected(), QStringLiteral("Section"));
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [1/4]"));
    EXPECT_EQ(page->LastPattern(), "section");
    // Red on the hits only.
    for (const Hit& hit : expected) {
        EXPECT_EQ(view->TextColorAt(hit.start), kRed);
        EXPECT_EQ(view->TextColorAt(hit.end - 1), kRed);
        // The character before each hit stays black, so the colouring begins exactly at hit.start.
        EXPECT_EQ(view->TextColorAt(hit.start - 1), kBlack);
    }
    EXPECT_EQ(view->TextColorAt(0), kBlack);
}

TEST_F(StructurePageTest, AChinesePatternCountsOnePerCharacter) {
    Search(QStringLiteral("节区"), true);
    ASSERT_EQ(page->HitCount(), 1);
    // 中 sits at 15 and "SECTION" fills 16 to 22, then a blank, so 节区 covers 24 and 25.
    EXPECT_EQ(page->GetHit(0), (Hit{24, 26}));
    EXPECT_EQ(Selected(), QStringLiteral("节区"));
}

TEST_F(StructurePageTest, SteppingStopsAtBothEnds) {
    // This sets the hit list and selects hit 1. The later searches differ only in case, so they
    // count as the same text.
    Search(QStringLiteral("SECTION"), true);
    QStringList counts;
    for (int i = 0; i < 5; ++i) {
        Search(QStringLiteral("Section"), true);  // same text in another case: only steps
        counts << frame->FindCountText();
    }
    // Stepping stops at the last hit instead of wrapping back to the first.
    EXPECT_EQ(counts, QStringList({"查找: [2/4]", "查找: [3/4]", "查找: [4/4]", "查找: [4/4]", "查找: [4/4]"}));
    EXPECT_EQ(Selected(), QStringLiteral("SECTION"));  // the last, in IMAGE_SECTION_HEADER
    counts.clear();
    for (int i = 0; i < 5; ++i) {
        Search(QStringLiteral("section"), false);
        counts << frame->FindCountText();
    }
    EXPECT_EQ(counts, QStringList({"查找: [3/4]", "查找: [2/4]", "查找: [1/4]", "查找: [1/4]", "查找: [1/4]"}));
    EXPECT_EQ(page->CurrentHit(), 0);

    // A new search backward still starts at the first hit.
    Search(QStringLiteral("match"), false);
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [1/1]"));
    EXPECT_EQ(Selected(), QStringLiteral("match"));
}

TEST_F(StructurePageTest, GoToHitWithACount) {
    Search(QStringLiteral("section"), true);
    // After the first hit is shown, this moves to the second hit, at 16.
    page->GoToHit(true, 4);
    Settle();
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [2/4]"));
    EXPECT_EQ(view->SelectionStart(), 16);
    // With a count of 0 the counter shows 0/0 and the caret returns to 0, but CurrentHit keeps its
    // value.
    page->GoToHit(false, 0);
    Settle();
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [0/0]"));
    EXPECT_EQ(view->CaretPosition(), 0);
    EXPECT_EQ(page->CurrentHit(), 1);
}

TEST_F(StructurePageTest, NoOccurrenceLeavesEverythingBlack) {
    Search(QStringLiteral("machine"), true);
    EXPECT_EQ(page->HitCount(), 0);
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(view->CaretPosition(), 0);
    EXPECT_EQ(view->SelectionStart(), view->SelectionEnd());
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [0/0]"));
}

TEST_F(StructurePageTest, ClearHighlightAndAStoppedSearch) {
    Search(QStringLiteral("section"), true);
    // The second search only steps, yet all four hit ranges stay coloured.
    Search(QStringLiteral("section"), true);
    ASSERT_EQ(view->ColoredRangeCount(), 4);
    page->ClearHighlight();
    Settle();
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(view->TextColorAt(6), kBlack);
    EXPECT_EQ(view->CaretPosition(), 0);
    EXPECT_EQ(view->FirstVisibleLine(), 0);
    // ClearHighlight resets the counter label and forgets the pattern, so repeating "section"
    // gives 1/4 again instead of stepping to 3/4.
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [统计]"));
    EXPECT_EQ(page->LastPattern(), "");
    // The same text searches afresh and selects the first hit again.
    Search(QStringLiteral("section"), true);
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [1/4]"));

    // A search that is told to stop clears what it did.
    page->SearchRunning = false;
    page->FindAndHighlight(QStringLiteral("header"), true);
    Settle();
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [统计]"));
    EXPECT_EQ(page->LastPattern(), "");
}

TEST_F(StructurePageTest, RedIsWhatTheUserSees) {
    auto redPixels = [&] {
        const QImage image = view->viewport()->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels counted as red have red above 180 and green and blue below 80. With four
                // coloured words, more than 20 are expected.
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++red;
            }
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    Search(QStringLiteral("section"), true);
    EXPECT_GT(redPixels(), 20);
    page->ClearHighlight();
    Settle();
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(StructurePageTest, ANewReportDropsTheColoursButNotTheSearch) {
    Search(QStringLiteral("section"), true);
    // The hit list survives a new report even though its positions refer to the old text.
    page->SetReportText("Section one\r\nsection two");
    Settle();
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(page->HitCount(), 4);
    // The same text steps through the hits found before, as long as it is not cancelled.
    Search(QStringLiteral("section"), true);
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [2/4]"));
    EXPECT_EQ(view->ColoredRangeCount(), 0);
}

TEST_F(StructurePageTest, SearchFromAWorkerThread) {
    // A long report: the hit far down is scrolled into sight.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " 区段 filler\r\n";
    text += "the Needle here";
    page->SetReportText(text);
    std::thread worker([this] {
        page->SearchRunning = true;
        // The lowercase pattern finds "Needle", so matching ignores case.
        page->FindAndHighlight(QStringLiteral("needle"), true);
        page->SearchRunning = false;
    });
    worker.join();
    Settle();
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [1/1]"));
    EXPECT_EQ(Selected(), QStringLiteral("Needle"));
    const int64_t line = view->LineOfPosition(view->SelectionStart());
    EXPECT_EQ(line, 20000);
    EXPECT_LE(view->FirstVisibleLine(), line);
    EXPECT_LT(line, view->FirstVisibleLine() + view->VisibleLineCount());

    // Cancel while the worker searches: whatever order they meet in, the end is cleared.
    std::thread searcher([this] {
        page->SearchRunning = true;
        page->FindAndHighlight(QStringLiteral("filler"), true);
    });
    // This races the searcher on purpose. The flag and the clear are repeated after join, because
    // a search that finishes after the first clear could post new colours.
    page->SearchRunning = false;
    page->ClearHighlight();
    searcher.join();
    Settle();
    page->SearchRunning = false;
    page->ClearHighlight();
    Settle();
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(frame->FindCountText(), QStringLiteral("查找: [统计]"));
}

TEST_F(StructurePageTest, HitListOperations) {
    page->RemoveAllHits();
    EXPECT_EQ(page->HitCount(), 0);
    // An index outside 0..HitCount()-1, including -1, gives nullopt.
    EXPECT_EQ(page->GetHit(0), std::nullopt);
    EXPECT_TRUE(page->AddHit(3, 5));
    EXPECT_TRUE(page->AddHit(9, 12));
    EXPECT_EQ(page->GetHit(1), (Hit{9, 12}));
    EXPECT_EQ(page->GetHit(-1), std::nullopt);
    EXPECT_EQ(page->GetHit(2), std::nullopt);
    page->RemoveAllHits();
    EXPECT_EQ(page->HitCount(), 0);
}

TEST_F(StructurePageTest, BuildingAReportEmptiesTheSectionList) {
    Shell().Sections.SetSectionTableValid(false);
    // A header with only the first two bytes set and the rest zeroed. It is added to the section
    // list, which the report build must empty.
    uint8_t header[kSectionHeaderSize] = {'.', 't'};
    Shell().Sections.AddSection(header);
    Shell().CurrentFilePath.clear();
    // With no current file, building leaves the report empty, empties the section list and marks
    // the table valid.
    page->BuildStructureReport();
    EXPECT_EQ(Shell().Sections.GetSectionCount(), 0u);
    EXPECT_TRUE(Shell().Sections.SectionTableValid());
    EXPECT_TRUE(page->ReportText()->empty());
    EXPECT_EQ(view->Length(), 0);
}

}  // namespace
}  // namespace vantle::test
