// Prints the window's constants from the program's own headers, one NAME=VALUE a line, so that
// the suite's scripts read them instead of retyping them:
//   client_width, client_height  the window's client area
//   toolbar_height               the toolbar across its top
//   scene_rgb                    the view's background, R,G,B
#include "app/mainwindow.h"
#include "app/toolbar.h"
#include "die/viewsettings.h"

#include <cstdio>

int main() {
    std::printf("client_width=%d\nclient_height=%d\ntoolbar_height=%d\nscene_rgb=%d,%d,%d\n",
                MainWindow::kClientSize.width(), MainWindow::kClientSize.height(), ToolBar::kHeight,
                qRed(view::kBackground), qGreen(view::kBackground), qBlue(view::kBackground));
}
