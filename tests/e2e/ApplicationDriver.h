#pragma once

#include "AtSpiClient.h"
#include "PersonInput.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora::testing {

// One application on the screen as a person uses it: its controls found by their accessible names over the
// accessibility bus and used with the display's pointer. Steps return empty when done, else what went wrong.
class ApplicationDriver {
public:
    ApplicationDriver(AtSpiClient& atSpi, const PersonInput& input) : m_atSpi(atSpi), m_input(input) {}

    // Waits until the application run by this process shows on the accessibility bus.
    QString attach(qint64 pid, int timeoutMs);
    void detach() { m_application.reset(); }

    // A showing object whose accessible name is `name` (and whose role is `role`, if given).
    std::optional<AccessibleInfo> find(const QString& name, const QString& role = {});
    std::optional<AccessibleInfo> findWhere(const std::function<bool(const AccessibleInfo&)>& matches);
    QString waitFor(const QString& name, int timeoutMs = kStepTimeoutMs);
    QString waitForWhere(const std::function<bool(const AccessibleInfo&)>& matches, const QString& what,
                         int timeoutMs = kStepTimeoutMs);
    QString waitGone(const QString& name, int timeoutMs = kStepTimeoutMs);

    QString click(const QString& name, const QString& role = {});
    QString clickOn(const AccessibleInfo& object);
    QString hover(const AccessibleInfo& object);

    // The showing accessibility tree, for failure messages.
    QString describe();

    static constexpr int kStepTimeoutMs = 15'000;

private:
    AtSpiClient& m_atSpi;
    const PersonInput& m_input;
    std::optional<AccessibleRef> m_application;
};

// Saves the whole screen as <folder>/<nn>-<step>.png, numbered by `shots`.
void saveScreenshot(const QString& folder, int& shots, const QString& step);

} // namespace velmora::testing
