/*
 * Checks how focus, caret and foreground events become a point for the view to follow. The tests
 * cover three steps: ClassifyEvent sorts an event by its number and object, DecideEvent and
 * DecideRect choose between publishing a point, asking further and ignoring, and MergeFocusNews
 * puts a published record into a cursor report. The decision table starts from facts that would be
 * published as they are and changes only the fields a row is about. In the merge tests the order
 * of calls matters, because one FocusOrder carries what earlier polls saw into later ones. Facts,
 * times and sequence numbers are plain values, so no real window or event is involved.
 */
#include "app/FocusEvents.h"

#include "app/FocusNews.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>

namespace Dededid::Focus {
namespace {

using Pellomarck::CursorReport;

// Two events that must be turned away, and the id that stands for a window as a whole, which must
// not pass for the caret.
constexpr std::uint32_t kEventObjectShow = 0x8002;
constexpr std::uint32_t kEventObjectSelection = 0x8006;
constexpr std::int32_t kObjectWindow = 0;

TEST(ClassifyEventTest, OnlyFocusCaretMovesAndForegroundChangesPassTheNumberCheck) {
    // A focus or foreground event passes with each object id tried here. A location change passes
    // only for the caret, because Windows also sends that event for moving windows and for the
    // mouse pointer. The last row shows that the caret's id does not help an event of another
    // number.
    struct Row {
        std::uint32_t event;
        std::int32_t object;
        EventClass expected;
    } const rows[] = {
        {kEventObjectFocus, kObjectClient, EventClass::Focus},
        {kEventObjectFocus, kObjectWindow, EventClass::Focus},
        {kEventObjectFocus, 77, EventClass::Focus}, // a program's own object id
        {kEventObjectLocationChange, kObjectCaret, EventClass::Caret},
        {kEventObjectLocationChange, kObjectClient, EventClass::Ignored},
        {kEventObjectLocationChange, kObjectWindow, EventClass::Ignored},
        {kEventSystemForeground, kObjectWindow, EventClass::Foreground},
        {kEventSystemForeground, kObjectClient, EventClass::Foreground},
        {0x0004, kObjectWindow, EventClass::Ignored}, // EVENT_SYSTEM_MENUSTART
        {kEventObjectShow, kObjectCaret, EventClass::Ignored},
        {kEventObjectSelection, kObjectClient, EventClass::Ignored},
        {0, kObjectCaret, EventClass::Ignored},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ClassifyEvent(row.event, row.object), row.expected)
            << std::hex << row.event << " object " << std::dec << row.object;
    }
}

// A foreground window at 500, 300 of 200 x 100 on a 1280 x 1024 desktop,
// the pointer far away, no button pressed lately.
EventFacts Focused() {
    EventFacts facts;
    facts.kind = EventClass::Focus;
    facts.inForeground = true;
    facts.windowItself = true;
    facts.windowRect = {500, 300, 700, 400};
    facts.screen = {0, 0, 1280, 1024};
    // Outside the window, since a window that holds the pointer is ignored. sinceMouseButton keeps
    // its default, which has to be at least 500 for the rows built on these facts to be published.
    facts.pointer = {10, 10};
    return facts;
}

EventFacts CaretMoved() {
    EventFacts facts = Focused();
    facts.kind = EventClass::Caret;
    // The event is about the caret and not the window, so the point has to come from caretRect:
    // its top left, 510, 320, and not the window's centre.
    facts.windowItself = false;
    facts.systemCaret = true;
    facts.caretRect = {510, 320, 512, 336};
    return facts;
}

// The same window brought to the front, without a caret.
EventFacts Foregrounded() {
    EventFacts facts = Focused();
    facts.kind = EventClass::Foreground;
    // A focus event with this cleared leads to a question; a foreground event takes the window's
    // centre all the same.
    facts.windowItself = false;
    return facts;
}

// One row of the decision table. The kind and point may be left out where nothing is published.
// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct DecisionRow {
    const char* name;
    EventFacts facts;
    Action action;
    Pellomarck::ReportKind kind = Pellomarck::None;
    Point point{0, 0};
};

// GoogleTest finds this by the argument's namespace, so it must stay beside DecisionRow; without
// it a failing row would be printed as raw bytes.
void PrintTo(const DecisionRow& row, std::ostream* out) {
    *out << row.name;
}

class DecideEventTest : public ::testing::TestWithParam<DecisionRow> {};

TEST_P(DecideEventTest, Decides) {
    const DecisionRow& row = GetParam();
    const Decision decision = DecideEvent(row.facts);
    EXPECT_EQ(decision.action, row.action);
    // For the other actions the kind and point carry no meaning, so a row need not state them.
    if (row.action == Action::Publish) {
        EXPECT_EQ(decision.kind, row.kind);
        EXPECT_EQ(decision.point.x, row.point.x);
        EXPECT_EQ(decision.point.y, row.point.y);
    }
}

// The facts come in by value: the change works on a copy, and each row starts from fresh facts.
template <typename Change> EventFacts With(EventFacts facts, Change change) {
    change(facts);
    return facts;
}

using Pellomarck::Caret;
using Pellomarck::FocusWindow;
using Pellomarck::None;

const DecisionRow kDecisionRows[] = {
    {"WindowItselfAtItsCentre", Focused(), Action::Publish, FocusWindow, {600, 350}},
    {"OddSizeTruncates",
     With(Focused(),
          [](EventFacts& f) {
              // The edges are added and halved toward zero: -101 + 2 is -99, giving -49, and 301 +
              // 400 is 701, giving 350. Adding half the width to the left edge would give -50
              // instead.
              f.windowRect = {-101, 301, 2, 400};
          }),
     Action::Publish,
     FocusWindow,
     {-49, 350}},
    {"ExtremeCoordinatesDoNotOverflow",
     With(Focused(),
          [](EventFacts& f) {
              // The width, 4294967294, does not fit into 32 signed bits, while the centre is
              // exactly 0.
              f.windowRect = {INT32_MIN + 1, 100, INT32_MAX, 300};
          }),
     Action::Publish,
     FocusWindow,
     {0, 200}},
    {"OwnWindow", With(Focused(), [](EventFacts& f) { f.ownWindow = true; }), Action::Ignore},
    {"BackgroundThread", With(Focused(), [](EventFacts& f) { f.inForeground = false; }),
     Action::Ignore},
    {"ChildObjectIsAsked", With(Focused(), [](EventFacts& f) { f.windowItself = false; }),
     Action::Ask},
    {"ChildObjectWhileWorkerStuckTakesTheWindow",
     With(Focused(),
          [](EventFacts& f) {
              f.windowItself = false;
              // With the worker stuck nobody can answer for the child object, so the window's
              // centre has to do.
              f.workerStuck = true;
          }),
     Action::Publish,
     FocusWindow,
     {600, 350}},
    {"JustAfterAButton", With(Focused(), [](EventFacts& f) { f.sinceMouseButton = 499; }),
     Action::Ignore},
    {"ChildJustAfterAButtonIsNotAsked",
     With(Focused(),
          [](EventFacts& f) {
              f.windowItself = false;
              // The button check comes before the question, so a click costs no query. The limit
              // is half a second: 499 is ignored, 500 is published.
              f.sinceMouseButton = 0;
          }),
     Action::Ignore},
    {"HalfASecondAfterAButton",
     With(Focused(), [](EventFacts& f) { f.sinceMouseButton = 500; }),
     Action::Publish,
     FocusWindow,
     {600, 350}},
    {"RectHoldsThePointer",
     With(Focused(),
          [](EventFacts& f) {
              // On the left edge and in the last row, 399, the pointer still counts as inside.
              // Right and bottom edges are outside, as the next row shows with x at 700.
              f.pointer = {500, 399};
          }),
     Action::Ignore},
    {"PointerJustOutsideTheRect",
     With(Focused(),
          [](EventFacts& f) {
              f.pointer = {700, 350};
          }),
     Action::Publish,
     FocusWindow,
     {600, 350}},
    {"EmptyRect",
     With(Focused(),
          [](EventFacts& f) {
              f.windowRect = {500, 300, 500, 400};
          }),
     Action::Ignore},
    {"InvertedRect",
     With(Focused(),
          [](EventFacts& f) {
              // The bottom lies above the top. Such a rectangle is refused like an empty one,
              // although a centre could be worked out from it.
              f.windowRect = {500, 400, 700, 300};
          }),
     Action::Ignore},
    {"WhollyOffScreen",
     With(Focused(),
          [](EventFacts& f) {
              // Windows puts minimised windows at -32000, -32000, so a focus event from one must
              // not drag the view there.
              f.windowRect = {-32000, -32000, -31800, -31900};
          }),
     Action::Ignore},
    {"EndsOnTheScreensLeftEdge",
     With(Focused(),
          [](EventFacts& f) {
              // The right edge is exclusive, so a window ending at 0 shares no pixel with a screen
              // that starts at 0. The next row is its mirror image at 1280.
              f.windowRect = {-200, 300, 0, 400};
          }),
     Action::Ignore},
    {"StartsOnTheScreensRightEdge",
     With(Focused(),
          [](EventFacts& f) {
              f.windowRect = {1280, 300, 1480, 400};
          }),
     Action::Ignore},
    {"PartlyOnScreen",
     With(Focused(),
          [](EventFacts& f) {
              // Columns 1200 to 1279 are visible, which is enough. The centre is published as it
              // is, though 1300 lies beyond the screen's right edge.
              f.windowRect = {1200, 300, 1400, 400};
          }),
     Action::Publish,
     FocusWindow,
     {1300, 350}},
    {"SecondMonitorLeftOfThePrimary",
     With(Focused(),
          [](EventFacts& f) {
              // The screen here spans both monitors and starts at -1920, so negative coordinates
              // are ordinary positions: -1000 and -800 give -900.
              f.screen = {-1920, 0, 1280, 1080};
              f.windowRect = {-1000, 100, -800, 200};
          }),
     Action::Publish,
     FocusWindow,
     {-900, 150}},
    {"NotAFocusOrCaretEvent", With(Focused(), [](EventFacts& f) { f.kind = EventClass::Ignored; }),
     Action::Ignore},

    {"SystemCaretAtItsTopLeft", CaretMoved(), Action::Publish, Caret, {510, 320}},
    {"CaretOfNoWidth",
     With(CaretMoved(),
          [](EventFacts& f) {
              // A caret may have no width, unlike a window, but it must have some height, as the
              // next row shows.
              f.caretRect = {510, 320, 510, 336};
          }),
     Action::Publish,
     Caret,
     {510, 320}},
    {"CaretOfNoHeight",
     With(CaretMoved(),
          [](EventFacts& f) {
              f.caretRect = {510, 320, 512, 320};
          }),
     Action::Ignore},
    {"CaretOffScreen",
     With(CaretMoved(),
          [](EventFacts& f) {
              f.caretRect = {-40, 320, -38, 336};
          }),
     Action::Ignore},
    {"CaretAtTheOrigin",
     With(CaretMoved(),
          [](EventFacts& f) {
              // 0, 0 is a real position and must not be taken for a missing one.
              f.caretRect = {0, 0, 2, 16};
          }),
     Action::Publish,
     Caret,
     {0, 0}},
    {"CaretClickedInto",
     With(CaretMoved(),
          [](EventFacts& f) {
              // Neither the button nor the pointer stops a caret: a click into text moves it, and
              // the pointer then naturally lies on it.
              f.sinceMouseButton = 0;
              f.pointer = {511, 330};
          }),
     Action::Publish,
     Caret,
     {510, 320}},
    {"CaretOfOwnWindow", With(CaretMoved(), [](EventFacts& f) { f.ownWindow = true; }),
     Action::Ignore},
    {"CaretOfBackgroundThread", With(CaretMoved(), [](EventFacts& f) { f.inForeground = false; }),
     Action::Ignore},
    {"AccessibleOnlyCaretIsAsked", With(CaretMoved(), [](EventFacts& f) { f.systemCaret = false; }),
     Action::Ask},
    {"AccessibleOnlyCaretWhileWorkerStuck",
     With(CaretMoved(),
          [](EventFacts& f) {
              f.systemCaret = false;
              // A stuck worker leaves no caret position, and unlike a focused child object the
              // caret does not fall back on the window's centre.
              f.workerStuck = true;
          }),
     Action::Ignore},

    // Alt+Tab, or a program that comes to the front while the user types.
    {"ForegroundAtItsCentre", Foregrounded(), Action::Publish, FocusWindow, {600, 350}},
    {"ForegroundToItsCaret",
     With(Foregrounded(),
          [](EventFacts& f) {
              // A caret that can be read at once goes before the window's centre, and the report's
              // kind changes with it.
              f.systemCaret = true;
              f.caretRect = {510, 320, 512, 336};
          }),
     Action::Publish,
     Caret,
     {510, 320}},
    {"ForegroundCaretOffScreenTakesTheCentre",
     With(Foregrounded(),
          [](EventFacts& f) {
              f.systemCaret = true;
              // A caret that fails its own checks does not sink the event: the window's centre is
              // used instead.
              f.caretRect = {-40, 320, -38, 336};
          }),
     Action::Publish,
     FocusWindow,
     {600, 350}},
    {"ForegroundWhileWorkerStuck",
     With(Foregrounded(), [](EventFacts& f) { f.workerStuck = true; }),
     Action::Publish,
     FocusWindow,
     {600, 350}},
    // A click that brought it to the front leaves the view at the pointer,
    // also when the click was on another window (its taskbar button).
    {"ForegroundJustAfterAButton",
     With(Foregrounded(),
          [](EventFacts& f) {
              f.systemCaret = true;
              f.caretRect = {510, 320, 512, 336};
              // Less than 500, so the whole event is dropped, caret included, whereas a caret
              // event just after a click is published.
              f.sinceMouseButton = 120;
          }),
     Action::Ignore},
    {"ForegroundHoldingThePointer",
     With(Foregrounded(),
          [](EventFacts& f) {
              f.systemCaret = true;
              f.caretRect = {510, 320, 512, 336};
              // Inside the window but well away from the caret: it is the window's rectangle that
              // is tested against the pointer, even when a caret is known.
              f.pointer = {650, 390};
          }),
     Action::Ignore},
    // The control window restored from the tray or by a second start.
    {"ForegroundOfOwnWindow", With(Foregrounded(), [](EventFacts& f) { f.ownWindow = true; }),
     Action::Ignore},
    {"ForegroundOfABackgroundThread",
     With(Foregrounded(), [](EventFacts& f) { f.inForeground = false; }), Action::Ignore},
};

// The row's name replaces the running number GoogleTest would give, so a failure or a filter names
// its case.
INSTANTIATE_TEST_SUITE_P(Table, DecideEventTest, ::testing::ValuesIn(kDecisionRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecideRectTest, AnswersOfAccessibleObjectsPassTheSameChecks) {
    const ScreenRect screen{0, 0, 1280, 1024};
    // The middle of the screen. The second rectangle below, 600 to 700 by 500 to 520, holds it and
    // is ignored for that alone.
    const Point pointer{640, 512};
    const Decision item = DecideRect(EventClass::Focus, {100, 200, 300, 220}, screen, pointer);
    EXPECT_EQ(item.action, Action::Publish);
    EXPECT_EQ(item.kind, FocusWindow);
    EXPECT_EQ(item.point.x, 200);
    EXPECT_EQ(item.point.y, 210);
    EXPECT_EQ(DecideRect(EventClass::Focus, {600, 500, 700, 520}, screen, pointer).action,
              Action::Ignore);
    EXPECT_EQ(DecideRect(EventClass::Focus, {100, 200, 300, 200}, screen, pointer).action,
              Action::Ignore);
    // Its top, 1024, equals the screen's exclusive bottom edge, so no row of it is visible.
    EXPECT_EQ(DecideRect(EventClass::Caret, {100, 1024, 101, 1040}, screen, pointer).action,
              Action::Ignore);
    const Decision caret = DecideRect(EventClass::Caret, {630, 500, 630, 520}, screen, pointer);
    EXPECT_EQ(caret.action, Action::Publish);
    EXPECT_EQ(caret.kind, Caret);
    EXPECT_EQ(caret.point.x, 630);
}

// A report with news of a pointer at 40, 30.
CursorReport PointerReport() {
    // The focus fields stay zero, so a test can tell by them whether a merge wrote there.
    CursorReport report{};
    report.kind = Pellomarck::Pointer;
    report.pointerX = 40;
    report.pointerY = 30;
    report.caretX = 7;
    report.caretY = 8;
    return report;
}

CursorReport QuietReport() {
    CursorReport report = PointerReport();
    report.kind = None;
    return report;
}

FocusNews Record(std::uint32_t sequence, Pellomarck::ReportKind kind, Point point,
                 std::uint64_t stamp) {
    // Only its address is used, as a window handle that is not null; being static, it outlives the
    // call.
    static int window;
    return FocusNews{sequence, kind, &window, point, stamp};
}

// The report's news may be from any moment since the previous poll; a focus
// change in that time is taken as the newer.
TEST(MergeFocusNewsTest, FocusChangeSinceThePreviousPollWins) {
    FocusOrder order;
    CursorReport report = PointerReport();
    // 100 is the time of the previous poll. The focus change at 150 came after it, so it is taken
    // as newer than the pointer's news.
    MergeFocusNews(order, report, 100, Record(1, FocusWindow, {600, 350}, 150));
    EXPECT_EQ(report.kind, FocusWindow);
    EXPECT_EQ(report.focusX, 600);
    EXPECT_EQ(report.focusY, 350);
    EXPECT_NE(report.focusWindow, nullptr);
    EXPECT_EQ(report.pointerX, 40); // the pointer is still drawn where it was
}

TEST(MergeFocusNewsTest, PointerReportedAfterAPollThatFollowedTheFocusChangeWins) {
    FocusOrder order;
    CursorReport report = PointerReport();
    // Here the previous poll, at 200, came after the focus change at 150. The pointer's news is
    // from after that poll and therefore newer, so the record is dropped.
    MergeFocusNews(order, report, 200, Record(1, FocusWindow, {600, 350}, 150));
    EXPECT_EQ(report.kind, Pellomarck::Pointer);
    EXPECT_EQ(report.focusX, 0);
}

TEST(MergeFocusNewsTest, EachRecordCountsOnceAndLateAnswersAreDropped) {
    FocusOrder order;
    const FocusNews focus = Record(1, FocusWindow, {600, 350}, 50);

    CursorReport first = QuietReport();
    // The record, at 50, is older than the poll at 60, but a quiet report has no news to set
    // against it, so it counts.
    MergeFocusNews(order, first, 60, focus);
    EXPECT_EQ(first.kind, FocusWindow);

    CursorReport again = QuietReport(); // the same record, read by the next frame
    MergeFocusNews(order, again, 70, focus);
    // The order remembers sequence 1 as used, so a record that stays in the slot does not pull the
    // view back on each frame.
    EXPECT_EQ(again.kind, None);

    CursorReport moved = PointerReport();
    // Besides keeping the pointer's news, this call leaves its time, 100, in the order for the
    // calls that follow.
    MergeFocusNews(order, moved, 100, focus);
    EXPECT_EQ(moved.kind, Pellomarck::Pointer);

    // An answer for an event before that pointer move arrives only now.
    CursorReport late = QuietReport();
    // A new sequence number is not enough: the stamp, 80, lies before the pointer's 100.
    MergeFocusNews(order, late, 130, Record(2, FocusWindow, {900, 100}, 80));
    EXPECT_EQ(late.kind, None);

    CursorReport caret = QuietReport();
    // Stamped 140, after the pointer's 100, so it counts although the poll at 160 is later still.
    MergeFocusNews(order, caret, 160, Record(3, Caret, {510, 320}, 140));
    EXPECT_EQ(caret.kind, Caret);
    EXPECT_EQ(caret.caretX, 510);
    EXPECT_EQ(caret.caretY, 320);
    EXPECT_EQ(caret.focusX, 0); // the other pair is left alone
}

TEST(MergeFocusNewsTest, NothingInTheSlotLeavesTheReport) {
    FocusOrder order;
    CursorReport report = QuietReport();
    // An empty record carries sequence 0, which a fresh order must not take for news, whether the
    // report is quiet or has a pointer move.
    MergeFocusNews(order, report, 10, FocusNews{});
    EXPECT_EQ(report.kind, None);
    CursorReport pointer = PointerReport();
    MergeFocusNews(order, pointer, 20, FocusNews{});
    EXPECT_EQ(pointer.kind, Pellomarck::Pointer);
    EXPECT_EQ(pointer.pointerX, 40);
}

} // namespace
} // namespace Dededid::Focus
