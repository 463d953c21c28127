#pragma once

#include "core/Text.h"

#include <QString>

#include <string_view>

// The only crossings between the program's local texts and Qt's strings.
QString ToQString(const Text& text);
Text FromQString(const QString& string);
QString QStringFromUtf8(std::string_view utf8);
