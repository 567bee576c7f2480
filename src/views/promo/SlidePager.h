#pragma once

#include <QObject>
#include <QTimer>

// The self-running slide show over an endless page view, shared by the promotion bar and the
// idle view: which slide is on screen (page mod the slide count), and the auto-advance that
// moves on one page every 6 seconds after a slide arrives. The view owns the pages and
// reports its position with onPageChanged; the pager asks it to jump or to animate.
//
// A new page is one whose rounded position differs from the last one seen; each restarts the
// wait. When the page has run past the slide count, a tick first jumps back to page mod n,
// which shows the same slide: the jumped-to page becomes the page seen, so the jump itself
// does not count as a new slide and only the animation that follows restarts the wait.
class SlidePager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 6000;
    static constexpr int kSlideDurationMs = 500;

    // The slide index for a page position: the whole page, plus one past the half way; never
    // negative; 0 without slides.
    static int indexForPage(double page, int count);

    explicit SlidePager(QObject *parent = nullptr);
    ~SlidePager() override;

    int count() const { return m_count; }
    // A new number of slides keeps the page: the slide shown is the page mod the new count.
    void setCount(int count);
    // Places the show at a page without counting it as a new one (the view's start page).
    void startAt(int page);
    double page() const { return m_page; }
    int currentIndex() const { return m_currentIndex; }

    bool isTimerActive() const { return m_timer.isActive(); }
    int timerInterval() const { return m_timer.interval(); }
    int remainingMs() const { return m_timer.remainingTime(); }
    void setTimerInterval(int ms) { m_timer.setInterval(ms); }

    // The view's position in pages (fractional while sliding).
    void onPageChanged(double page);
    // One auto-advance step: what the timer does every 6 seconds.
    void tick();
    // Restarts the 6-second wait.
    void startAutoScroll();
    // The view is going away: no more ticks.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    // A tick begins: an owner may bring the slide count up to date first.
    void ticking();
    void currentIndexChanged();
    void jumpRequested(int page);
    void animateRequested(int page, int durationMs);

private:
    static int roundedPage(double page);
    void updateCurrentIndex();

    int m_count = 0;
    double m_page = 0;
    int m_seenPage = 0;
    int m_currentIndex = 0;
    QTimer m_timer;
    bool m_disposed = false;
};
