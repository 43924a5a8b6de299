#include "scene3d/logging.h"

Q_LOGGING_CATEGORY(lcScene3d, "zarvel.scene3d")
