#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::test {

// What a sign-in leaves in the preferences; a key left absent stays unset.
struct Account {
    QString role;
    QString department;
    std::optional<QString> name;
    std::optional<QString> pxID;       // the patient chosen
    std::optional<QStringList> dental; // branch permissions
    std::optional<QStringList> optical;
};

// Clears the preferences and signs `account` in.
void signIn(const Account &account);

// The account with its branch permissions, no name.
inline void signIn(const QString &role, const QString &department, std::optional<QStringList> dental = std::nullopt,
                   std::optional<QStringList> optical = std::nullopt) {
    signIn(Account{role, department, std::nullopt, std::nullopt, std::move(dental), std::move(optical)});
}

// "Ana Cruz" with the patient `pxID` chosen (none when absent).
inline void signIn(const QString &role, const QString &department, const std::optional<QString> &pxID) {
    signIn(Account{role, department, QStringLiteral("Ana Cruz"), pxID, std::nullopt, std::nullopt});
}

// "Ana Cruz" with both permission lists written, empty unless given.
inline void signInAs(const QString &role, const QString &department, const QStringList &optical = {},
                     const QStringList &dental = {}) {
    signIn(Account{role, department, QStringLiteral("Ana Cruz"), std::nullopt, dental, optical});
}

} // namespace velmora::test
