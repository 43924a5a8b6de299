#include "app/toolbar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolBar>

namespace {

void fixWidthFillHeight(QWidget* control, int width) {
    control->setFixedWidth(width);
    // Buttons and check boxes keep their hinted height by default; here they fill the bar.
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

} // namespace

ToolBar::ToolBar(QMargins margins, int spacing, QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bar is painted over the 3D picture; it must cover it, not blend with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(spacing);
    m_layout->addStretch();
}

void ToolBar::addLeft(QWidget* control, int width) {
    fixWidthFillHeight(control, width);
    m_layout->insertWidget(m_leftCount++, control);
}

void ToolBar::addRight(QWidget* control, int width) {
    fixWidthFillHeight(control, width);
    m_layout->addWidget(control);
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
