#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tolva::exchange {

// The title of the file-name questions: the program's name.
inline const QString kProgramName = QStringLiteral("Tolva");

// Asks for a file name in an input box titled with the program's name,
// first with request; while accept() refuses what was typed (it returns
// nullopt), again with "Bad file name", a carriage return and
// retryRequest. A name without a full stop anywhere gets ".CSV" appended
// before accept() sees it. Returns what accept() made of the name, or
// nullopt when the answer was empty or the box cancelled.
std::optional<QString> askFileName(const QString& request, const QString& retryRequest,
                                   const std::function<std::optional<QString>(const QString& typed)>& accept);

// typed, with ".CSV" appended when it holds no full stop (one only in a
// folder name counts).
QString withDefaultExtension(const QString& typed);

// The path a typed name stands for: a relative name is taken in folder.
QString inFolder(const QString& name, const QString& folder);

// True when an export can be written under path: a new file of that name
// can be made (the test file, holding the path as one quoted value, is
// removed again), or a plain writable file stands there and a file can be
// made beside it to replace it by renaming. An existing file is never
// touched, so a refused or failed export leaves it as it was.
bool CanCreateFile(const QString& path);

} // namespace tolva::exchange
