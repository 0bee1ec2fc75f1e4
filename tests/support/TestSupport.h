#pragma once
// Helpers shared by the test programs: readable QString failures, answering
// modal dialogs from a test, and image fixtures drawn in code.

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "support/LittleEndian.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << "QByteArray(" << b.size() << " bytes)"; }
QT_END_NAMESPACE

namespace immtest {

// A pending answer to a modal window. The poll behind it lives as long as
// this object: leaving the scope (the end of a test case, or the block the
// test declared it in) cancels it, so it can never answer the next case's
// window or write into a frame that is gone. `*answer` tells whether the
// window came and was answered.
class ModalAnswer {
public:
  struct State;
  ModalAnswer() = default;
  explicit ModalAnswer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ModalAnswer(ModalAnswer &&) noexcept = default;
  ModalAnswer &operator=(ModalAnswer &&other) noexcept;
  ModalAnswer(const ModalAnswer &) = delete;
  ModalAnswer &operator=(const ModalAnswer &) = delete;
  ~ModalAnswer() { cancel(); }

  bool operator*() const;
  // Stops waiting; an answer already given stays given.
  void cancel();

private:
  std::shared_ptr<State> state_;
};

// Waits (from the event loop) for the next modal widget that `match` accepts
// and hands it to `act`, which presses one of its buttons. If none shows up
// within `timeoutMs`, or `act` leaves it open, the rescue closes every modal
// window so the test fails instead of hanging.
// With `failOnTimeout` false a window that never comes is no failure; one
// that does come is still answered. To check that no window comes at all,
// use noModalWhile.
[[nodiscard]] ModalAnswer answerModalWidget(std::function<bool(QWidget *)> match,
                                            std::function<void(QWidget *)> act,
                                            int timeoutMs = 5000, bool failOnTimeout = true);

template <class T>
[[nodiscard]] ModalAnswer answerModal(std::function<void(T *)> act, int timeoutMs = 5000) {
  return answerModalWidget([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                           [act](QWidget *w) { act(qobject_cast<T *>(w)); }, timeoutMs);
}

// The number of answers still waiting in this process (a test case that
// ends with one left has leaked it).
int pendingModalAnswers();

// A pointer move over `w` to `p` (widget coordinates) with `buttons` held.
// QTest::mouseMove delivers no move without a button on offscreen windows;
// this sends the event the pointer would.
void MoveMouse(QWidget *w, QPoint p, Qt::MouseButtons buttons = Qt::NoButton);

// The locale the tests and a user's machine run under.
inline QLocale kRussian() { return QLocale(QLocale::Russian, QLocale::Russia); }

// Restores the default locale it found when it goes, whatever the test
// switched it to meanwhile.
class LocaleScope {
public:
  LocaleScope() : saved_(QLocale()) {}
  explicit LocaleScope(const QLocale &use) : LocaleScope() { QLocale::setDefault(use); }
  ~LocaleScope() { QLocale::setDefault(saved_); }
  LocaleScope(const LocaleScope &) = delete;
  LocaleScope &operator=(const LocaleScope &) = delete;

private:
  QLocale saved_;
};

// Runs `action` and then waits `ms` milliseconds of real time; a modal
// window that comes up meanwhile (over the one the test may run in) is closed. True when none came. Unlike an
// answer that has timed out, nothing of it is left running afterwards.
bool noModalWhile(const std::function<void()> &action, int ms = 300);
// The same for the windows `match` accepts only; others (a dialog the test
// answers) are left alone. `match` may note what it was shown.
bool noModalWhile(const std::function<void()> &action, int ms, const std::function<bool(QWidget *)> &match);

// A photograph-like picture: smooth gradients, a few discs and noise, so that
// codecs and scalers behave as on camera images.
QImage makePhotoLike(int w, int h, unsigned seed = 1);

// Writes `img` with the real codec chosen by the extension; fails the test
// when the codec refuses.
void writeImageOrFail(const QString &path, const QImage &img, int quality = 90);

// The whole file; fails the test (and gives an empty array) when it cannot
// be read.
QByteArray readFileOrFail(const QString &path);

// The directory every test case gets as the program folder (IMMENSUR_HOME).
QString freshProgramFolder();

}  // namespace immtest
