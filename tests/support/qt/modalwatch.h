// Reaching a real modal window from a test: the code under test runs its
// own exec(); a timer finds the window once it is up and lets the test look
// at it and close it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// Until `answer` has been called once: every 10 ms, the active modal window
// of type T, if there is one, goes to `answer`, which must close it. Call
// before the code that opens the window.
template <typename T>
void AnswerNextModal(std::function<void(T&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(*window);
    }
  });
  timer->start();
}

}  // namespace testsupport
