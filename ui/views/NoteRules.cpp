/*
 * Decides the note dialog's hint, whether it may save, how long a note may be and what Save does.
 * NoteRules::save treats a null or invalid QVariant as no previous note. It turns the nested
 * optional into a save flag and a note that is text or null.
 */
#include "NoteRules.h"

namespace velmora {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString noteHint(bool required, const QString& text)
{
    if (required && isBlank(text))
        return QStringLiteral("This project needs a note");
#ifdef Q_OS_MACOS
    return QStringLiteral("\u2318\u21b5 to save");
#else
    return QStringLiteral("Ctrl+\u21b5 to save");
#endif
}

bool canSaveNote(bool required, const QString& text)
{
    return !(required && isBlank(text));
}

QString clampNote(const QString& text)
{
    if (text.size() <= kNoteMaxLength)
        return text;
    qsizetype length = kNoteMaxLength;
    // If a cut at 2000 would end on a high surrogate, the cut moves back one unit so the pair is
    // dropped whole, leaving 1999 units.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

NoteSave noteSave(const QString& text, const std::optional<QString>& value, bool required)
{
    const QString note = text.trimmed();
    if (required && note.isEmpty())
        return {};
    NoteSave outcome{true, std::nullopt};
    // Both sides are trimmed, so a note that differs only in surrounding spaces closes without
    // saving.
    if (note != value.value_or(QString()).trimmed())
        outcome.save = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    return outcome;
}

bool noteFollowsValue(const QString& shownValue, const QString& newValue, const QString& text)
{
    return newValue != shownValue && text == shownValue;
}

NoteSaveOutcome NoteRules::save(const QString& text, const QVariant& value, bool required) const
{
    const std::optional<QString> old =
        value.isNull() || !value.isValid() ? std::nullopt : std::optional<QString>(value.toString());
    const NoteSave outcome = noteSave(text, old, required);
    QVariant note = QVariant::fromValue(nullptr);
    if (outcome.save && *outcome.save)
        note = **outcome.save;
    return {outcome.close, outcome.save.has_value(), note};
}

} // namespace velmora
