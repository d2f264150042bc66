#include "app/FocusNews.h"

namespace Dededid::Focus {

void MergeFocusNews(FocusOrder& order, Pellomarck::CursorReport& report, std::uint64_t reportSince,
                    const FocusNews& news) {
    if (report.kind != Pellomarck::None && reportSince > order.newestStamp) {
        order.newestStamp = reportSince;
    }
    if (news.sequence == 0 || news.sequence == order.seenSequence) {
        return;
    }
    order.seenSequence = news.sequence;
    if (news.stamp <= order.newestStamp) {
        return;
    }
    order.newestStamp = news.stamp;
    report.kind = news.kind;
    if (news.kind == Pellomarck::Caret) {
        report.caretX = news.point.x;
        report.caretY = news.point.y;
    } else if (news.kind == Pellomarck::FocusWindow) {
        report.focusWindow = news.window;
        report.focusX = news.point.x;
        report.focusY = news.point.y;
    }
}

} // namespace Dededid::Focus
