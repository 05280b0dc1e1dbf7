/*
 * Coalesces user input into single deferred refreshes: an application-wide event filter notes each
 * relevant input event and queues at most one zero-delay call to the refresh function.
 */
#include "shell/idle_refresh.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace lintaro {

IdleRefresh::IdleRefresh(std::function<void()> refresh, QObject* parent)
    : QObject(parent), refresh_(std::move(refresh)) {
  // A filter on the application object sees events for every object, so the QCoreApplication must
  // exist for this object's whole life.
  QCoreApplication::instance()->installEventFilter(this);
}

IdleRefresh::~IdleRefresh() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool IdleRefresh::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::Wheel:
      // pending_ stays true until the queued call runs, so a burst of events costs one refresh.
      if (!pending_) {
        pending_ = true;
        // The timer's context is this object, so the call is dropped if the filter is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
          pending_ = false;
          refresh_();
        });
      }
      break;
    default:
      break;
  }
  // The base filter returns false, so no event is ever swallowed.
  return QObject::eventFilter(watched, event);
}

}  // namespace lintaro
