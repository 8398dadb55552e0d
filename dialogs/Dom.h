#pragma once

#include "dialogs/ApiObject.h"

namespace runa::multipage
{

/** The script engine's "document", bound to the state. Its element lookup,
    listeners, clipboard, files and navigation come with the later dialog
    work; here it holds the event listeners of the state. */
class Dom : public ApiObject
{
public:
    explicit Dom(State& s);
};

} // namespace runa::multipage
