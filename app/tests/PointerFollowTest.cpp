#include "app/PointerFollow.h"

#include <gtest/gtest.h>

namespace Dededid {
namespace {

using Pellomarck::CursorReport;

CursorReport Report(std::int32_t kind, std::int32_t x, std::int32_t y) {
    CursorReport report{};
    report.kind = kind;
    report.pointerX = x;
    report.pointerY = y;
    report.caretX = 300;
    report.caretY = 200;
    return report;
}

TEST(FollowPointer, TheArrowGoesWhereThePointerIsWhenNoReportSaysOtherwise) {
    struct Case {
        const char* name;
        CursorReport report;
        Point drawnBefore;
        Point cursor;
        std::int32_t kind; // of the report composed with
        Point at;          // where the arrow is drawn, and drawn afterwards
    };
    const Case cases[] = {
        // A pointer report wins over the position read in the frame.
        {"pointer report",
         Report(Pellomarck::Pointer, 40, 30),
         {5, 5},
         {41, 31},
         Pellomarck::Pointer,
         {40, 30}},
        // Nothing new and the pointer where it was drawn: all stays.
        {"quiet", Report(Pellomarck::None, 40, 30), {40, 30}, {40, 30}, Pellomarck::None, {40, 30}},
        // Moved by another program: a pointer report at the new place.
        {"unreported move",
         Report(Pellomarck::None, 40, 30),
         {40, 30},
         {90, 12},
         Pellomarck::Pointer,
         {90, 12}},
        // The hook's record is older than the last unreported move: the
        // arrow stays where it was drawn, it does not jump back.
        {"stale record",
         Report(Pellomarck::None, 40, 30),
         {90, 12},
         {90, 12},
         Pellomarck::None,
         {90, 12}},
        {"caret, pointer still",
         Report(Pellomarck::Caret, 40, 30),
         {90, 12},
         {90, 12},
         Pellomarck::Caret,
         {90, 12}},
        {"caret, pointer moved",
         Report(Pellomarck::Caret, 40, 30),
         {40, 30},
         {-7, 1030},
         Pellomarck::Pointer,
         {-7, 1030}},
        {"focus window, pointer moved",
         Report(Pellomarck::FocusWindow, 40, 30),
         {40, 30},
         {41, 30},
         Pellomarck::Pointer,
         {41, 30}},
    };
    for (const Case& c : cases) {
        Point drawn = c.drawnBefore;
        const CursorReport followed = FollowPointer(drawn, c.report, c.cursor);
        EXPECT_EQ(followed.kind, c.kind) << c.name;
        EXPECT_EQ(followed.pointerX, c.at.x) << c.name;
        EXPECT_EQ(followed.pointerY, c.at.y) << c.name;
        EXPECT_EQ(drawn.x, c.at.x) << c.name;
        EXPECT_EQ(drawn.y, c.at.y) << c.name;
        EXPECT_EQ(followed.caretX, 300) << c.name; // the rest of the report is kept
        EXPECT_EQ(followed.caretY, 200) << c.name;
    }
}

} // namespace
} // namespace Dededid
