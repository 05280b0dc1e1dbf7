#pragma once
// Stands in for the idle-time update of command states: after each handled piece of user
// input (a click, a key, a change of focus) it runs one refresh once the event loop is idle
// again, however many events came in between.

#include <QObject>
#include <functional>

namespace lintaro {

class IdleRefresh : public QObject {
 public:
  IdleRefresh(std::function<void()> refresh, QObject* parent);
  ~IdleRefresh() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> refresh_;
  bool pending_ = false;
};

}  // namespace lintaro
