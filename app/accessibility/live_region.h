// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QTimer>

namespace cell {

// In the browser: the page's live region, which a screen reader reads as its text changes. Qt's
// mirror passes the program's announcements on to nobody; they are said here.
class LiveRegion
{
public:
    LiveRegion();

    // Each sentence, in order.
    void say(const QStringList &sentences);

private:
    void fill();

    QStringList m_toSay;
    bool m_marked = false; // whether the region's last text ended in a zero-width space
    QTimer m_fill;
};

} // namespace cell
