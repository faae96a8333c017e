#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGHUP and SIGTERM into a Qt signal on the interface thread: the handler only writes
// a byte to a pipe (a self-pipe), a socket notifier reads it in the event loop. Only one
// object may exist; the previous handlers come back when it is destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool Installed() const { return notifier_ != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
};
