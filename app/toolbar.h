#pragma once
// A bar across the top edge of its parent, full width, drawn with the style's tool-bar panel. Its
// controls are placed by alignment: each sits against the left or the right edge of the bar,
// inside its margins, at its own width and the bar's height less the top and bottom margins.

#include <QMargins>
#include <QWidget>

#include <vector>

class ToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultHeight = 48;

    explicit ToolBar(QWidget* parent);

    // The control becomes a child of the bar; `align` is Qt::alignLeft or Qt::alignRight.
    void addControl(QWidget* control, Qt::AlignmentFlag align, QMargins margins, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The bar's own background takes presses, so they never fall through to the view behind it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Placed {
        QWidget* control = nullptr;
        Qt::AlignmentFlag align = Qt::AlignLeft;
        QMargins margins;
        int width = 0;
    };
    void followParent();
    void layoutControls();

    std::vector<Placed> m_controls;
};
