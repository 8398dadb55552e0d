#pragma once

#include "dialogs/ApiObject.h"

namespace runa::multipage
{

/** The script engine's "Console": "print" logs a value as a script message,
    "setError" marks an element of every dialog with a message. */
class LogFunction : public ApiObject
{
public:
    explicit LogFunction(State& s);
};

} // namespace runa::multipage
