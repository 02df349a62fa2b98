/*
 * Settles, from the single-instance claim, whether this process goes on to run or ends with a
 * status, and prints answered command lines. The process runs on only when the claim is taken or
 * unavailable and the request is not --quit.
 */
#include "StartHandOver.h"

#include "src/diagnostics/Diagnostics.h"

#include <cstdio>

namespace velmora {

std::optional<int> runOnceOrHandOver(ApplicationInstance& instance, const StartOptions& options)
{
    switch (instance.claim()) {
    case ApplicationInstance::Claim::Taken:
        // Taken means no other instance runs, so --quit has nothing to end and still ends with
        // status 0.
        if (options.request == StartRequest::Quit) {
            writeDiagnostic(QStringLiteral("Velmora is not running"));
            return 0;
        }
        return std::nullopt;
    case ApplicationInstance::Claim::HeldElsewhere:
        // The desktop starting it at login finds it running: nothing to show.
        if (options.atLogin)
            return 0;
        // An empty failure text means the request reached the running instance.
        if (const QString failed = instance.handOver(options.request); !failed.isEmpty()) {
            writeDiagnostic(QStringLiteral("could not reach the running Velmora: ") + failed);
            return 1;
        }
        return 0;
    case ApplicationInstance::Claim::Unavailable:
        if (options.request == StartRequest::Quit) {
            writeDiagnostic(QStringLiteral("cannot reach a running Velmora: ") + instance.failure());
            return 1;
        }
        // Only a warning: the process still runs, so two instances may then run at once.
        writeDiagnostic(QStringLiteral("cannot make sure that Velmora runs only once: ") +
                        instance.failure());
        return std::nullopt;
    }
    return std::nullopt;
}

int printCommandLineAnswer(const CommandLineAnswer& answer)
{
    const QByteArray text = answer.text.toLocal8Bit();
    // Status 0 goes to standard output, any other status to standard error, in the locale's
    // encoding.
    std::fputs(text.constData(), answer.exitStatus == 0 ? stdout : stderr);
    return answer.exitStatus;
}

} // namespace velmora
