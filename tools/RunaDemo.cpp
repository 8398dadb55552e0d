// Demonstration of the built framework parts; grows into the offline render.
#include "core/platform/Platform.h"

#include <juce_core/juce_core.h>

int main()
{
    std::printf("user: %s\n", runa::Platform::getUserName().toRawUTF8());
    return 0;
}
