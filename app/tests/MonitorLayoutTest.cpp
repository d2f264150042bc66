/*
 * Checks how a point is assigned to a display and how a run of such answers becomes single
 * crossing events. Layout builds the displays that PlaceOf is asked about, while MonitorCrossing
 * is fed places directly, so the two are tested apart. The PlaceOf cases are independent of each
 * other. The crossing steps must run in order, because one object carries its state from step to
 * step.
 */
#include "app/MonitorLayout.h"

#include <gtest/gtest.h>
#include <string>

namespace Dededid {
namespace {

// A primary display of 1280 x 1024 and, in some layouts, a second one of
// 1024 x 768 beside or above it.
MonitorLayout Layout(const char* second) {
    MonitorLayout layout;
    layout.monitors[0] = {0, 0, 1280, 1024};
    layout.count = 1;
    layout.primary = 0;
    const std::string where = second;
    if (where == "left") {
        layout.monitors[1] = {-1024, 0, 0, 768};
    } else if (where == "right") {
        // Set 100 rows lower than the primary, so the strip beside the primary's top belongs to no
        // display: {1280, 99} is Nowhere.
        layout.monitors[1] = {1280, 100, 2304, 868};
    } else if (where == "above") {
        layout.monitors[1] = {0, -768, 1024, 0};
    } else {
        // Any other word, such as "none", leaves the primary alone at index 0.
        return layout;
    }
    // The system lists displays in any order: the second one first.
    layout.monitors[2] = layout.monitors[0];
    // Entry 2 is only the spare place for this swap and lies beyond count. The primary ends at
    // index 1, so code that took index 0 for the primary would fail the two-display cases.
    layout.monitors[0] = layout.monitors[1];
    layout.monitors[1] = layout.monitors[2];
    layout.count = 2;
    layout.primary = 1;
    return layout;
}

TEST(PlaceOf, EdgeColumnsAndRowsBelongToOneDisplay) {
    constexpr PointerPlace P = PointerPlace::Primary;
    constexpr PointerPlace O = PointerPlace::OtherMonitor;
    constexpr PointerPlace N = PointerPlace::Nowhere;
    struct Case {
        const char* second;
        Point point;
        PointerPlace place;
    };
    // Right and bottom edges are exclusive: a width of 1280 covers x from 0 to 1279. With "left",
    // x = -1 is the other display's last column and x = 0 the primary's first.
    const Case cases[] = {
        {"none", {0, 0}, P},       {"none", {1279, 1023}, P}, {"none", {1280, 500}, N},
        {"none", {-1, 0}, N},      {"none", {500, 1024}, N},  {"left", {0, 300}, P},
        {"left", {-1, 300}, O},    {"left", {-1024, 767}, O}, {"left", {-1, 768}, N},
        {"left", {-1025, 0}, N},   {"right", {1279, 500}, P}, {"right", {1280, 500}, O},
        {"right", {2303, 867}, O}, {"right", {1280, 99}, N},  {"right", {2304, 500}, N},
        {"above", {10, 0}, P},     {"above", {10, -1}, O},    {"above", {1023, -768}, O},
        {"above", {1024, -1}, N},  {"above", {10, -769}, N},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceOf(Layout(c.second), c.point), c.place)
            << c.second << " at " << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(PlaceOf(MonitorLayout{}, {0, 0}), N) << "no display known";
}

TEST(MonitorCrossing, OneChangePerCrossing) {
    using Change = MonitorCrossing::Change;
    constexpr PointerPlace P = PointerPlace::Primary;
    constexpr PointerPlace O = PointerPlace::OtherMonitor;
    constexpr PointerPlace N = PointerPlace::Nowhere;
    struct Step {
        PointerPlace place;
        Change change;
        bool outside;
    };
    // Nowhere keeps the last state: it reports no change, and a gap crossed while outside does not
    // give a second LeftPrimary.
    const Step steps[] = {
        {P, Change::None, false},
        {P, Change::None, false},
        {N, Change::None, false},
        {O, Change::LeftPrimary, true},
        {O, Change::None, true},
        {N, Change::None, true},
        {O, Change::None, true},
        {P, Change::ReturnedToPrimary, false},
        {P, Change::None, false},
        {O, Change::LeftPrimary, true},
        {P, Change::ReturnedToPrimary, false},
    };
    MonitorCrossing crossing;
    EXPECT_FALSE(crossing.OutsidePrimary());
    int index = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(crossing.Update(step.place), step.change) << "step " << index;
        EXPECT_EQ(crossing.OutsidePrimary(), step.outside) << "step " << index;
        ++index;
    }
}

} // namespace
} // namespace Dededid
