#pragma once
// Numbered file names from a template, for captured frames and scans.

#include <QString>
#include <optional>

// The template's file name with the decimal `number` appended before the
// extension (the last component's part from its last dot on) when `numbered`;
// the template unchanged otherwise.
QString MakeNumberedFileName(const QString &fileTemplate, int number, bool numbered);

// Folder of a template with its trailing separator, and its file name without
// folder and extension.
QString TemplateFolder(const QString &fileTemplate);
QString TemplateBaseName(const QString &fileTemplate);

// The first name from `counter` on whose file does not exist; `counter` is
// left at that number.
QString FirstFreeNumberedName(const QString &fileTemplate, int &counter);

// The same for scans, whose counter is 16 bits: counting on from 65535 to 0;
// `counter` is left at the number found. None when all 65536 names are taken.
std::optional<QString> FirstFreeScanName(const QString &fileTemplate, quint16 &counter);
