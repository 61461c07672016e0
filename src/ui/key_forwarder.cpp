#include "ui/key_forwarder.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "ui/driving_window.h"

namespace rv {

KeyForwarder::KeyForwarder(DrivingWindow** target, QWidget* window)
    : QObject(window), target_(target) {
  watch(window);
}

void KeyForwarder::watch(QWidget* w) {
  w->installEventFilter(this);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setFocusPolicy(Qt::NoFocus);
  for (QObject* child : w->children()) {
    if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) {
      watch(static_cast<QWidget*>(child));
    }
  }
}

bool KeyForwarder::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished: {
      // A control added later: while it is being made only its key events can be watched; once
      // it is polished (before it is first shown) a button is known as one and loses its focus.
      // A window of its own (a message box) keeps its keys.
      QObject* child = static_cast<QChildEvent*>(e)->child();
      if (child && child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) {
        watch(static_cast<QWidget*>(child));
      }
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      DrivingWindow* driving = *target_;
      if (!driving) break;  // between runs the windows answer their keys themselves
      // A text entry box types its characters; what it does not use reaches its window, which
      // passes it on.
      if (qobject_cast<QLineEdit*>(watched)) break;
      auto* key = static_cast<QKeyEvent*>(e);
      if (e->type() == QEvent::KeyPress) {
        driving->forwardKeyPress(key);
      } else {
        driving->forwardKeyRelease(key);
      }
      return true;
    }
    case QEvent::WindowDeactivate:
      // Its key releases will go to another window (or to none): nothing stays held.
      if (*target_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        (*target_)->releaseHeldKeys();
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace rv
