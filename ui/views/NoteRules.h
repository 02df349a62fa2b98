#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

inline constexpr qsizetype kNoteMaxLength = 2000;

bool isBlank(const QString& text);
// The hint under the note field.
QString noteHint(bool required, const QString& text);
bool canSaveNote(bool required, const QString& text);
// Keeps the first 2,000 characters (never half of a surrogate pair).
QString clampNote(const QString& text);

// What "Save" does: stay open (a required note is blank), or close, first saving the trimmed note
// (nothing for an empty one) when it differs from the note the dialog opened with.
struct NoteSave {
    bool close = false;
    std::optional<std::optional<QString>> save;
    bool operator==(const NoteSave&) const = default;
};
NoteSave noteSave(const QString& text, const std::optional<QString>& value, bool required);

// Whether the open dialog's text follows a note that changed meanwhile: only while the user has not
// typed, so their typing always wins.
bool noteFollowsValue(const QString& shownValue, const QString& newValue, const QString& text);

// What "Save" does, as QML reads it: `note` is the text to save, or null to clear the note.
struct NoteSaveOutcome {
    Q_GADGET
    QML_VALUE_TYPE(noteSaveOutcome)
    Q_PROPERTY(bool close MEMBER close)
    Q_PROPERTY(bool save MEMBER save)
    Q_PROPERTY(QVariant note MEMBER note)
public:
    bool close = false;
    bool save = false;
    QVariant note;
};

// The rules above for QML.
class NoteRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
public:
    using QObject::QObject;
    int maxLength() const { return int(kNoteMaxLength); }
    Q_INVOKABLE QString hint(bool required, const QString& text) const { return noteHint(required, text); }
    Q_INVOKABLE bool canSave(bool required, const QString& text) const { return canSaveNote(required, text); }
    Q_INVOKABLE QString clamp(const QString& text) const { return clampNote(text); }
    Q_INVOKABLE bool followsValue(const QString& shownValue, const QString& newValue,
                                  const QString& text) const
    {
        return noteFollowsValue(shownValue, newValue, text);
    }
    Q_INVOKABLE velmora::NoteSaveOutcome save(const QString& text, const QVariant& value,
                                              bool required) const;
};

} // namespace velmora
