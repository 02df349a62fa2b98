#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QString>

#include <functional>

namespace velmora::testing {

// A pointer of the compositor's own test input: the wlroots virtual-pointer protocol, spoken on the Wayland
// socket directly (a few requests; no client library needed). Motion is absolute over the whole layout.
class WaylandPointer {
public:
    WaylandPointer() = default;
    ~WaylandPointer();
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    // Connects to the compositor at `socketPath` whose layout is `width` × `height`; empty when done.
    QString connect(const QString& socketPath, int width, int height);
    QString moveTo(QPoint at);
    // `button` 1 is the left, 3 the right.
    QString click(QPoint at, int button, int count);

private:
    QString send(quint32 object, quint16 opcode, const QByteArray& arguments);
    // Waits until the compositor has handled every request sent so far.
    QString roundTrip();
    // Reads events, each given to `onEvent` (object, opcode, arguments), until `callback` is done.
    QString readUntil(quint32 callback,
                      const std::function<void(quint32, quint32, const QByteArray&)>& onEvent);
    QString pointerEvent(quint16 opcode, const QByteArray& arguments);

    int m_socket = -1;
    quint32 m_nextId = 2;
    quint32 m_pointer = 0;
    int m_width = 0;
    int m_height = 0;
    // Event times in milliseconds, as clients tell single from double clicks by them.
    QElapsedTimer m_clock;
};

} // namespace velmora::testing
