#pragma once
// Where the program keeps its files ("Config", "Image", its records): the
// folder chosen by the user, a portable copy's own folder, or the per-user
// data folder of an installed copy.

#include <QString>

// The folder the program keeps "Config", "Image" and its records in, with a
// trailing separator: $IMMENSUR_HOME when set; else the folder of the
// executable when it is writable and not an installed copy (a portable
// installation, a build tree); else the per-user data folder.
QString ResolveProgramFolder();
// The same choice from the given values: `home` when not empty, else
// `executableFolder` when it is writable and no installed copy, else the
// per-user data folder (created when missing).
QString ResolveProgramFolder(const QString &home, const QString &executableFolder);
// True when the install rules put their marker beside the executable's
// folder (share/ImMensur/installed under the same prefix).
bool IsInstalledCopy(const QString &executableFolder);
