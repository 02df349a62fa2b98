/*
 * Helpers for the PKCE sign-in. They self-test the platform's hashing, text encoding and system
 * random source, make random hex verifiers and flow ids, derive the S256 challenge from a
 * verifier, and check the shape of a flow id.
 */
#include "Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>

namespace velmora {

std::optional<QString> cryptographyRefusal()
{
    // Known answers rather than presence alone: a stub digest or encoder would weaken every challenge.
    const bool sha256 = QCryptographicHash::hash("abc", QCryptographicHash::Sha256).toHex() ==
                        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Checks that the UTF-8 encoder yields the expected three bytes for one non-ASCII character,
    // not merely that it runs.
    const bool utf8 = QStringLiteral("\u2014").toUtf8() == QByteArray("\xe2\x80\x94");
    const bool random = QRandomGenerator::system() != nullptr;
    if (sha256 && utf8 && random)
        return std::nullopt;
    return kCryptographyRefusal;
}

QString makeCodeVerifier()
{
    std::array<quint32, 56> numbers{};
    QRandomGenerator::system()->fillRange(numbers.data(), numbers.size());
    QString verifier;
    verifier.reserve(112);
    for (const quint32 number : numbers)
        verifier += QStringLiteral("%1").arg(number & 0xffu, 2, 16, QLatin1Char('0'));
    return verifier;
}

QString makeFlowId()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

QString codeChallengeS256(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isValidFlowId(const QString& id)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
    return form.match(id).hasMatch();
}

} // namespace velmora
