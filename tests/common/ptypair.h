#pragma once

#include <QByteArrayView>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal standing in for a serial device. The test writes on the
// device side; the dashboard opens devicePath(). The helper keeps its own
// descriptor of the terminal side open, in raw mode, so that bytes are
// passed through untouched whether or not the dashboard has it open.
class PtyPair
{
public:
    PtyPair()
    {
        if (::openpty(&m_device, &m_terminal, nullptr, nullptr, nullptr) != 0)
            return;
        termios raw{};
        ::tcgetattr(m_terminal, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_terminal, TCSANOW, &raw);
        ::fcntl(m_device, F_SETFL, ::fcntl(m_device, F_GETFL) | O_NONBLOCK);
        // A child process the test starts must not keep the device side
        // open, or closeDevice() would not make the device go away.
        ::fcntl(m_device, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_terminal, F_SETFD, FD_CLOEXEC);
        m_path = QString::fromLocal8Bit(::ttyname(m_terminal));
    }
    ~PtyPair()
    {
        closeDevice();
        if (m_terminal >= 0)
            ::close(m_terminal);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_device >= 0 && !m_path.isEmpty(); }
    // The terminal side, e.g. "/dev/pts/7".
    QString devicePath() const { return m_path; }
    int terminalFd() const { return m_terminal; }
    int deviceFd() const { return m_device; } // non-blocking

    // Writes everything, running the event loop while the terminal is full
    // so that a reader in this thread can drain it. False on an error or
    // when nothing drains it within timeoutMs.
    bool write(QByteArrayView data, int timeoutMs = 10000)
    {
        while (!data.isEmpty()) {
            const ssize_t n = ::write(m_device, data.data(), size_t(data.size()));
            if (n > 0) {
                data = data.sliced(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (!waitWritable(timeoutMs))
                return false;
        }
        return true;
    }

    // Bytes written but not yet read from the terminal side.
    int pendingInput() const
    {
        int n = 0;
        ::ioctl(m_terminal, FIONREAD, &n);
        return n;
    }

    // The device goes away: the terminal side sees a hang-up.
    void closeDevice()
    {
        if (m_device >= 0)
            ::close(m_device);
        m_device = -1;
    }

private:
    bool waitWritable(int timeoutMs)
    {
        QSocketNotifier notifier(m_device, QSocketNotifier::Write);
        QEventLoop loop;
        bool writable = false;
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            writable = true;
            loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return writable;
    }

    int m_device = -1;
    int m_terminal = -1;
    QString m_path;
};
