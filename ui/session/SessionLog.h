#pragma once

#include <QLoggingCategory>

// Diagnostics of the session layer. Nothing logged here may carry a token, code or verifier.
Q_DECLARE_LOGGING_CATEGORY(lcSession)
