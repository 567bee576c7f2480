/*
 * Holds an ever-growing page position, derives the slide index from it and, at each timeout, asks
 * the view to animate one page on. The view's reports through onPageChanged close the loop, and a
 * new rounded page restarts the wait. The timer first runs when startAutoScroll is called and
 * cannot be restarted after dispose.
 */
#include "SlidePager.h"

#include <cmath>

SlidePager::SlidePager(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    // Each slide stays its full time: a coarse timer may end a 6-second wait 300 ms early.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SlidePager::tick);
}

SlidePager::~SlidePager()
{
    m_timer.stop();
}

int SlidePager::roundedPage(double page)
{
    const double whole = std::floor(page);
    return int(whole) + (page - whole > 0.5 ? 1 : 0);
}

int SlidePager::indexForPage(double page, int count)
{
    if (count <= 0 || !std::isfinite(page))
        return 0;
    const double whole = std::floor(page);
    const long long i = static_cast<long long>(whole) + (page - whole > 0.5 ? 1 : 0);
    // The remainder keeps the sign of the page: with 4 slides, page -1 gives -1, which becomes
    // slide 3.
    const long long index = i % count;
    return int(index < 0 ? index + count : index);
}

void SlidePager::setCount(int count)
{
    m_count = count < 0 ? 0 : count;
    updateCurrentIndex();
}

void SlidePager::startAt(int page)
{
    m_page = page;
    m_seenPage = page;
    updateCurrentIndex();
}

void SlidePager::updateCurrentIndex()
{
    const int index = indexForPage(m_page, m_count);
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void SlidePager::onPageChanged(double page)
{
    if (!std::isfinite(page))
        return;
    m_page = page;
    updateCurrentIndex();
    // Every new page, by the timer or by a swipe, stays a full interval.
    const int rounded = roundedPage(page);
    if (rounded != m_seenPage) {
        m_seenPage = rounded;
        startAutoScroll();
    }
}

void SlidePager::startAutoScroll()
{
    if (m_disposed)
        return;
    m_timer.start();
}

void SlidePager::tick()
{
    if (m_disposed)
        return;
    emit ticking();
    // Read after ticking(), since a handler may change the count or dispose of the pager.
    const int n = m_count;
    if (m_disposed || n == 0)
        return;
    int p = int(std::floor(m_page));
    // With 4 slides, page 41 jumps to 1 and animates to 2; page 4 goes to 5 without a jump.
    if (p > n) {
        p %= n;
        m_page = p;
        m_seenPage = p;
        emit jumpRequested(p);
    }
    emit animateRequested(p + 1, kSlideDurationMs);
}

void SlidePager::dispose()
{
    m_disposed = true;
    m_timer.stop();
}
