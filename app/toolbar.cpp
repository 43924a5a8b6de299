#include "toolbar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolBar>

ToolBar::ToolBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kDefaultHeight);
    // The bar is painted over the 3D picture; it must cover it, not blend with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    if (parent)
        parent->installEventFilter(this);
    followParent();
}

void ToolBar::addControl(QWidget* control, Qt::AlignmentFlag align, QMargins margins, int width) {
    Q_ASSERT_X(align == Qt::AlignLeft || align == Qt::AlignRight, "TToolBar::AddControl",
               "a control aligns to the left or the right edge");
    control->setParent(this);
    m_controls.push_back({control, align, margins, width});
    layoutControls();
}

bool ToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        followParent();
    return QWidget::eventFilter(watched, event);
}

void ToolBar::followParent() {
    if (auto* p = parentWidget())
        setGeometry(0, 0, p->width(), height());
}

void ToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void ToolBar::layoutControls() {
    // Left-aligned controls stack from the left edge, right-aligned ones from the right edge.
    int left = 0;
    int right = width();
    for (const Placed& p : m_controls) {
        const int h = height() - p.margins.top() - p.margins.bottom();
        if (p.align == Qt::AlignLeft) {
            p.control->setGeometry(left + p.margins.left(), p.margins.top(), p.width, h);
            left += p.margins.left() + p.width + p.margins.right();
        } else {
            right -= p.margins.right() + p.width;
            p.control->setGeometry(right, p.margins.top(), p.width, h);
            right -= p.margins.left();
        }
    }
}

void ToolBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionToolBar option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    option.toolBarArea = Qt::TopToolBarArea;
    painter.fillRect(rect(), palette().window());
    style()->drawControl(QStyle::CE_ToolBar, &option, &painter, this);
}

void ToolBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ToolBar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
