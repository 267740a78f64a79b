// SPDX-License-Identifier: MIT
#include "live_region.h"

#include <emscripten/val.h>

namespace cell {

using emscripten::val;

namespace {

// Longer than a browser takes to hand a screen reader the changes of a page together: a frame
// in Firefox, more in Chromium, which (with Orca 43) let the region emptied and filled again
// within 100 ms pass as no change at all.
constexpr int RefillPauseMs = 300;

val region()
{
    return val::global("document").call<val>("getElementById", val("spoken"));
}

} // namespace

LiveRegion::LiveRegion()
{
    m_fill.setSingleShot(true);
    m_fill.setInterval(RefillPauseMs);
    QObject::connect(&m_fill, &QTimer::timeout, &m_fill, [this] { fill(); });
}

void LiveRegion::say(const QStringList &sentences)
{
    // A live region is read when its text changes, and the browser hands a screen reader the
    // changes of a whole frame at once: the same function put back at once would be no change,
    // and a pupil who presses again would hear nothing. So the region is emptied now and filled
    // a moment later; a command that comes sooner has its own sentences said instead.
    val spoken = region();
    if (spoken.isNull())
        return;
    spoken.call<void>("replaceChildren");
    m_toSay = sentences;
    m_fill.start();
}

void LiveRegion::fill()
{
    const val document = val::global("document");
    val spoken = region();
    if (spoken.isNull())
        return;
    // All of them in one paragraph, a sentence a span: the browser then hands the screen
    // reader one text, in order. A paragraph a sentence, Chromium hands it each paragraph and
    // then the whole, or the paragraphs in reverse, and the pupil hears a name twice or after
    // its function.
    val line = document.call<val>("createElement", val("p"));
    for (const QString &sentence : std::as_const(m_toSay)) {
        if (line["childNodes"]["length"].as<int>() > 0)
            line.call<void>("append", val(" "));
        val span = document.call<val>("createElement", val("span"));
        span.set("textContent", sentence.toStdString());
        line.call<void>("append", span);
    }
    // Orca 43 in Chromium passes over a text the region has just had, however long ago: every
    // other time, the paragraph ends in a zero-width space, which no voice says, so that a
    // pupil who presses the same button again hears it again. (As a std::string: embind reads
    // a plain C string as Latin-1.)
    m_marked = !m_marked;
    if (m_marked)
        line.call<void>("append", val(QStringLiteral("\u200b").toStdString()));
    spoken.call<void>("append", line);
    m_toSay.clear();
}

} // namespace cell
