// The Qt headers most of the suite's Qt code includes, precompiled (cmake/compile_speed.cmake).
// Qt's keyword macros for declaring signals and slots are taken back after them: the suite declares
// none of its own, and `slots` is a plain name in it, also in sources that reach Qt only through the
// libraries they link. `emit` stays, as code that includes Qt may use it.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <QWidget>

#undef signals
#undef slots
#undef foreach
#undef forever
