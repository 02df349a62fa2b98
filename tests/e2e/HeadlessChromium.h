#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

class QWebSocket;

namespace velmora::testing {

// The person's web browser: Debian's Chromium, without a window, set as the desktop's handler of web
// addresses, so that xdg-open starts it for whoever runs with the given XDG folders. The test sees and uses
// its page through the browser's remote debugging protocol on a loopback port; every other address goes to a
// dead proxy on loopback, so that nothing leaves the machine.
class HeadlessChromium {
public:
    // Writes the browser's desktop entry under <dataHome>/applications and makes it the handler of http and
    // https in <configHome>/mimeapps.list; its profile lives in `profileFolder`.
    HeadlessChromium(QString configHome, QString dataHome, QString profileFolder);
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Empty when the desktop entry and the handler choice are written, else why not.
    QString install();

    // Waits until the browser shows a page whose address starts with `prefix` and attaches to that page.
    QString attachToPage(const QString& prefix, int timeoutMs);
    // Runs `expression` in the page (promises awaited); its value, or an error in `failure`.
    QJsonValue evaluate(const QString& expression, QString* failure = nullptr);
    // Waits until `expression` is true in the page.
    QString waitUntil(const QString& expression, const QString& what, int timeoutMs);
    // A left click with the browser's mouse at the centre of the element `element` (an expression) yields.
    QString click(const QString& element);
    // Saves what the page shows as a PNG.
    QString screenshot(const QString& path);

private:
    QJsonObject call(const QString& method, const QJsonObject& parameters, QString* failure);
    int debuggingPort() const;
    void close();

    QString m_configHome;
    QString m_dataHome;
    QString m_profileFolder;
    std::unique_ptr<QWebSocket> m_page;
    int m_nextId = 0;
};

} // namespace velmora::testing
