// Wiring shared by the slider tabs: each QSliderWidget gets its caption, range
// and property key, and reports to the tab's two value slots.
#pragma once

#include "QSliderWidget.h"

#include <QObject>
#include <QString>

struct TabSlider {
    QSliderWidget* widget;
    QString caption;
    const char* propertyName;
    int minimum;
    int maximum;
};

// Connects propertyValueChanged and propertyValueChanging to the receiver's
// onPropertyValueChanged and onPropertyValueChanging slots.
inline void initTabSlider(const TabSlider& s, QObject* receiver)
{
    s.widget->setDescription(s.caption);
    s.widget->setRange(s.minimum, s.maximum);
    s.widget->propertyName = QString::fromLatin1(s.propertyName);
    QObject::connect(s.widget, SIGNAL(propertyValueChanged(QString,int)), receiver,
                     SLOT(onPropertyValueChanged(QString,int)));
    QObject::connect(s.widget, SIGNAL(propertyValueChanging(QString,int)), receiver,
                     SLOT(onPropertyValueChanging(QString,int)));
}

// True for a real picture: a null image (a file that could not be read)
// counts as none.
inline bool isRealImage(const QImage* image) { return image && !image->isNull(); }
