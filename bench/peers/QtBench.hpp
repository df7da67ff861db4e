// The Qt peer's class: Foo as an invokable method of a QObject, found through its meta-object.
#pragma once

#include <QObject>

class QtCool : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE int Foo(int a, int b) { return a + b; }
};
