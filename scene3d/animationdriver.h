#pragma once
// The clock behind every Qt animation of the program's thread (QAnimationDriver).
//
// Qt's own driver ticks at the display's refresh, or every 16 ms. Ours ticks every 10 ms of real
// time while any animation runs and not at all when none does, so a still scene costs no CPU; its
// first tick comes as soon as the event loop is free after it starts (see start()).
//
// Install it with install(); it stays the thread's driver until it is uninstalled or deleted.

#include <QAnimationDriver>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

class TickAnimationDriver final : public QAnimationDriver {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{10};
    explicit TickAnimationDriver(QObject* parent = nullptr);
    ~TickAnimationDriver() override;

    qint64 elapsed() const override;

protected:
    void start() override;
    void stop() override;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
};
