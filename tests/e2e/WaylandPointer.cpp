/*
 * Speaks the Wayland wire protocol by hand on a Unix socket to drive the compositor's virtual
 * pointer. `connect` asks for the registry, reads globals until a sync callback, binds the
 * virtual-pointer manager and creates a pointer on it. `moveTo` and `click` then send pointer
 * requests, each followed by a frame, and confirm each step with `roundTrip`. Object ids come from
 * one counter starting after the display's id 1, so every new object takes the next number.
 */
#include "WaylandPointer.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::testing {

namespace {

constexpr quint32 kDisplay = 1;
constexpr quint32 kButtonLeft = 0x110;
constexpr quint32 kButtonRight = 0x111;

// Wayland words are 32-bit little-endian.
void put(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Wire string: length including the NUL, bytes, NUL, then zero padding to 4 bytes. For "abc":
// length 4, four bytes, no padding.
void putString(QByteArray& out, const QByteArray& text)
{
    put(out, quint32(text.size() + 1));
    out.append(text);
    out.append('\0');
    while (out.size() % 4)
        out.append('\0');
}

quint32 take(const QByteArray& in, int at)
{
    return qFromLittleEndian<quint32>(in.constData() + at);
}

} // namespace

WaylandPointer::~WaylandPointer()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

// The header is the object id, then one word with the total size (header's 8 bytes plus arguments)
// in the high half and the opcode in the low half. A sync with one argument is (12 << 16) | 0.
// `MSG_NOSIGNAL` turns a closed peer into an error instead of SIGPIPE.
QString WaylandPointer::send(quint32 object, quint16 opcode, const QByteArray& arguments)
{
    QByteArray message;
    put(message, object);
    put(message, (quint32(8 + arguments.size()) << 16) | opcode);
    message.append(arguments);
    if (::send(m_socket, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
        return QStringLiteral("the compositor closed the connection: ") +
               QString::fromLocal8Bit(strerror(errno));
    return {};
}

QString WaylandPointer::connect(const QString& socketPath, int width, int height)
{
    m_clock.start();
    m_width = width;
    m_height = height;
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    // `sun_path` must keep room for the terminating NUL, which the zeroed `address` supplies.
    if (path.size() >= int(sizeof address.sun_path))
        return QStringLiteral("the Wayland socket's path is too long");
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return QStringLiteral("no compositor at %1: %2")
            .arg(socketPath, QString::fromLocal8Bit(strerror(errno)));

    // wl_display.get_registry, then read the globals up to a sync's answer.
    const quint32 registry = m_nextId++;
    QByteArray arguments;
    put(arguments, registry);
    if (QString failed = send(kDisplay, 1, arguments); !failed.isEmpty())
        return failed;
    const quint32 callback = m_nextId++;
    arguments.clear();
    put(arguments, callback);
    if (QString failed = send(kDisplay, 0, arguments); !failed.isEmpty())
        return failed;

    std::optional<quint32> manager;
    quint32 managerVersion = 0;
    // Global event body: name, interface string, version. For "zwlr_virtual_pointer_manager_v1"
    // (31 chars) the length is 32 and padding keeps it 32, so the version sits at 8 + 32 = 40.
    const QString answered = readUntil(callback, [&](quint32 object, quint32 opcode, const QByteArray& body) {
        if (object != registry || opcode != 0)
            return;
        const int length = int(take(body, 4));
        if (body.mid(8, length - 1) == "zwlr_virtual_pointer_manager_v1") {
            manager = take(body, 0);
            managerVersion = take(body, 8 + ((length + 3) & ~3));
        }
    });
    if (!answered.isEmpty())
        return answered;
    if (!manager)
        return QStringLiteral("the compositor offers no virtual pointer");

    // wl_registry.bind, then create_virtual_pointer on the default seat.
    const quint32 bound = m_nextId++;
    arguments.clear();
    put(arguments, *manager);
    putString(arguments, "zwlr_virtual_pointer_manager_v1");
    // Binds at most version 1, whatever the compositor advertises.
    put(arguments, std::min<quint32>(managerVersion, 1));
    put(arguments, bound);
    if (QString failed = send(registry, 0, arguments); !failed.isEmpty())
        return failed;
    m_pointer = m_nextId++;
    arguments.clear();
    // A null seat object, followed by the new pointer's id.
    put(arguments, 0);
    put(arguments, m_pointer);
    if (QString failed = send(bound, 0, arguments); !failed.isEmpty())
        return failed;
    return roundTrip();
}

// Gathers bytes across receives and handles only whole messages. Once the callback's event arrives
// it returns at once; bytes still buffered after it are dropped with `in`. Polls of 200 ms let the
// 5 s limit be checked even when nothing comes.
QString WaylandPointer::readUntil(quint32 callback,
                                  const std::function<void(quint32, quint32, const QByteArray&)>& onEvent)
{
    QByteArray in;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5'000) {
        pollfd readable{m_socket, POLLIN, 0};
        if (::poll(&readable, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            return QStringLiteral("the compositor closed the connection");
        in.append(buffer, int(got));
        while (in.size() >= 8) {
            const quint32 object = take(in, 0);
            const int size = int(take(in, 4) >> 16);
            // A partial message waits for the next receive; a size under the header's 8 bytes
            // stops parsing of this buffer.
            if (size < 8 || in.size() < size)
                break;
            if (object == callback)
                return {};
            onEvent(object, take(in, 4) & 0xffff, in.mid(8, size - 8));
            in.remove(0, size);
        }
    }
    return QStringLiteral("the compositor did not answer");
}

QString WaylandPointer::roundTrip()
{
    const quint32 callback = m_nextId++;
    QByteArray arguments;
    put(arguments, callback);
    if (QString failed = send(kDisplay, 0, arguments); !failed.isEmpty())
        return failed;
    QString refused;
    // An event with opcode 0 on the display is taken as the compositor rejecting a request. Being
    // connection-level, it is reported even though the sync answered.
    const QString answered = readUntil(callback, [&](quint32 object, quint32 opcode, const QByteArray&) {
        if (object == kDisplay && opcode == 0)
            refused = QStringLiteral("the compositor refused a request of the virtual pointer");
    });
    return answered.isEmpty() ? refused : answered;
}

QString WaylandPointer::pointerEvent(quint16 opcode, const QByteArray& arguments)
{
    if (QString failed = send(m_pointer, opcode, arguments); !failed.isEmpty())
        return failed;
    // The event takes effect for clients only at the frame request that follows it.
    return send(m_pointer, 4, {}); // frame
}

QString WaylandPointer::moveTo(QPoint at)
{
    QByteArray arguments;
    // Coordinates are sent with the layout's extents, so the compositor scales `at` over the whole
    // width × height.
    put(arguments, quint32(m_clock.elapsed()));
    put(arguments, quint32(at.x()));
    put(arguments, quint32(at.y()));
    put(arguments, quint32(m_width));
    put(arguments, quint32(m_height));
    if (QString failed = pointerEvent(1, arguments); !failed.isEmpty())
        return failed;
    return roundTrip();
}

QString WaylandPointer::click(QPoint at, int button, int count)
{
    if (QString failed = moveTo(at); !failed.isEmpty())
        return failed;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            QThread::msleep(120);
        // Press (1) then release (0), each confirmed by a round trip. Any button other than 3 is
        // sent as the left button.
        for (const quint32 state : {1u, 0u}) {
            QByteArray arguments;
            put(arguments, quint32(m_clock.elapsed()));
            put(arguments, button == 3 ? kButtonRight : kButtonLeft);
            put(arguments, state);
            if (QString failed = pointerEvent(2, arguments); !failed.isEmpty())
                return failed;
            if (QString failed = roundTrip(); !failed.isEmpty())
                return failed;
        }
    }
    return {};
}

} // namespace velmora::testing
