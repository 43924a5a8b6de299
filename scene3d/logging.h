#pragma once
// The scene layer's messages, filterable as zarvel.scene3d (QT_LOGGING_RULES).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScene3d)
