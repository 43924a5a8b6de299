#pragma once
// The embedded clip images by name, as the assets are named.

#include <QByteArray>
#include <QStringView>

// The image of the clip named "Resource_1" .. "Resource_6", the name compared without regard to
// case. Empty for any other name.
QByteArray loadToneResource(QStringView name);
