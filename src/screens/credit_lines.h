#pragma once

#include <QString>

// The authors' own lines, shared by every window caption and the credits window.
namespace corsalba::credits {

inline const QString creditLine = QStringLiteral("Squadra Corsalba");
inline const QString programTitle = QStringLiteral("CORSALBA  Addizioni con somma entro 20");
// Caption of the main windows: the credit line, four spaces, the program's title.
inline const QString windowCaption = creditLine + QStringLiteral("    ") + programTitle;

inline const QString webAddress = QStringLiteral("https://corsalba.example.org");
inline const QString firstContact = QStringLiteral("squadra@corsalba.example.org");
inline const QString secondContact = QStringLiteral("scuola@corsalba.example.org");

} // namespace corsalba::credits
