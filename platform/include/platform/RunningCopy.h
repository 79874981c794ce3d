// The copy of the program that holds a register can be found by a copy started later on the
// same register, through a channel named after that register, so that the later copy, which
// gives way, can ask the first to come to the front.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

namespace runningcopy {
class NativeListener;
}

// Listens, for as long as it lives, for the requests of later copies on the register named
// registerName (relative to the working folder; it need not exist yet). Only the copy that
// holds the register's lock listens: it replaces whatever an ended copy left under the same
// name. Only processes of the same user reach it.
class RunningCopyListener
{
public:
    RunningCopyListener(const QString &registerName, std::function<void()> forwardRequested);
    ~RunningCopyListener();
    RunningCopyListener(const RunningCopyListener &) = delete;
    RunningCopyListener &operator=(const RunningCopyListener &) = delete;

    // False when the channel could not be opened: later copies then only give their message.
    bool listening() const { return m_native != nullptr; }

private:
    std::unique_ptr<runningcopy::NativeListener> m_native;
};

// Asks the copy that listens on registerName to bring its window to the front, and lets it
// take the foreground from this process where the system asks for that. True when a copy
// took the request; false when none listens, or none could be reached soon enough.
bool askRunningCopyForward(const QString &registerName);

// Where the channel of registerName is: a socket's path or a pipe's name. Empty when the
// system gives it no place.
QString runningCopyAddress(const QString &registerName);

} // namespace platform
