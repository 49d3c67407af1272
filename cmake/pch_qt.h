// The Qt headers most of the suite's Qt code includes, precompiled (cmake/compile_speed.cmake). Qt's
// keyword macros for signals, slots and foreach loops are off for every source alike, with these
// headers or without them (QT_NO_SIGNALS_SLOTS_KEYWORDS and QT_NO_FOREACH in the top CMakeLists.txt);
// `emit` stays, as code that includes Qt may use it.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <QWidget>
