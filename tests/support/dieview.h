#pragma once
// A 3D view set up as the program sets its own, lit by the die's light, outside any window: for
// tests that draw the die and read the frame back.

#include <QSize>
#include <QString>
#include <QTest>

#include <memory>

#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "scene3d/viewport3d.h"
#include "tests/support/viewseam.h"

inline std::unique_ptr<Viewport3D> makeDieView(QSize size) {
    auto view = std::make_unique<Viewport3D>();
    view::apply(*view, view::buildLight(view->root()));
    view->resize(size);
    return view;
}

// Shows the view and waits for its first frame; false, with the reason, if none comes or GL fails.
[[nodiscard]] inline bool showFirstFrame(Viewport3D& view, QString* why) {
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) ||
        !QTest::qWaitFor([&] { return ViewSeam::diagnostics(view).framesDrawn > 0; })) {
        *why = QStringLiteral("the view never drew a frame");
        return false;
    }
    *why = ViewSeam::diagnostics(view).glError;
    return why->isEmpty();
}
