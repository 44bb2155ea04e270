// Counts the pixels a widget's paint events cover, for the tests and
// benchmarks that check how much of a window a step repaints.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <cstdint>

namespace mvd::test {

struct TPaintLog : QObject {
    int64_t Pixels = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                Pixels += int64_t { r.width() } * r.height();
        return false;
    }
};

} // namespace mvd::test
